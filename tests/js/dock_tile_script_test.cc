// app.dockIcon and app.autolaunch from page script.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "api/DockTileObject.h"
#include "api/ScriptInstaller.h"
#include "bridge/host/BridgeHost.h"
#include "core/AutostartEntry.h"
#include "core/CommandLine.h"
#include "core/FilePath.h"
#include "platform/DockTile.h"
#include "tests/fakes/ScopedTempDir.h"
#include "tests/js/JsTestPage.h"

namespace nimbral {
namespace {

using testing_js::JsTestPage;

// Test double for the platform dock tile: instead of drawing a badge it records each SetBadge call
// as one "text|count" string, so a case can check both arguments with a single comparison.
class RecordingDockTile : public DockTile {
 public:
  void SetBadge(const std::string& text, int32_t count) override {
    // The bar keeps an empty text visible as a leading "|", which is how the null and undefined
    // cases expect a badge of "|0".
    badges.push_back(text + "|" + std::to_string(count));
  }
  // Kept in call order; the unread-count test clears it before each case so that it can require
  // exactly one entry per assignment.
  std::vector<std::string> badges;
};

// Fixture shared by the dock tile and autolaunch tests; each test gets a fresh page whose script
// context already carries the app objects.
class DockTileScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandLine::Init(1, std::vector<const char*>{"nimbral"}.data());
    // Must run before the JsTestPage is built below, because the hook installs the script objects
    // when the page's context is created.
    BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
    // Clears whatever an earlier test left in the shared singleton.
    DockTileObject::GetInstance()->ResetForTesting();
    // The recorder becomes the default tile before any script runs, so every badge update from the
    // page lands in tile_.
    DockTile::SetDefault(&tile_);
    page_ = std::make_unique<JsTestPage>();
  }
  void TearDown() override {
    // The page goes first so that no script can reach the tile after the default is cleared on the
    // next line.
    page_.reset();
    DockTile::SetDefault(nullptr);
    // Undoes the executable override that the autolaunch tests set.
    AutostartEntry::SetExecutableForTesting("");
  }

  RecordingDockTile tile_;
  std::unique_ptr<JsTestPage> page_;
};

// Each case assigns write, expects read back and expects badge as the single recorded call: the
// count is the leading integer of the text after leading whitespace and one optional sign. For
// example, ' \t\n -42 messages' skips the whitespace and reads -42 but keeps the whole text as the
// badge, '--7' has two signs and gives 0, 2.75 becomes the text "2.75" and then 2, and
// ±99999999999 clamp to the int32 limits.
TEST_F(DockTileScriptTest, UnreadCountReadsTheLeadingInteger) {
  struct {
    const char* write;
    const char* read;
    const char* badge;
  } cases[] = {
      {"'5'", "5", "5|5"},
      {"null", "0", "|0"},
      {"'new'", "0", "new|0"},
      {"12", "12", "12|12"},
      {"' \\t\\n -42 messages'", "-42", " \t\n -42 messages|-42"},
      {"'+7'", "7", "+7|7"},
      {"'--7'", "0", "--7|0"},
      {"'- 7'", "0", "- 7|0"},
      {"'99999999999'", "2147483647", "99999999999|2147483647"},
      {"'-99999999999'", "-2147483648", "-99999999999|-2147483648"},
      {"'\\u00a03'", "3",
       "\xc2\xa0"
       "3|3"},
      {"2.75", "2", "2.75|2"},
      {"true", "0", "true|0"},
      {"undefined", "0", "|0"},
  };
  // All cases run on one page and one tile, so each case depends only on its own assignment.
  for (const auto& c : cases) {
    tile_.badges.clear();
    EXPECT_EQ(page_->Eval(std::string("app.dockIcon.unreadCount = ") + c.write +
                          "; app.dockIcon.unreadCount"),
              c.read)
        << c.write;
    // ASSERT stops this case before badges[0] would be indexed on an empty vector.
    ASSERT_EQ(tile_.badges.size(), 1u) << c.write;
    EXPECT_EQ(tile_.badges[0], c.badge) << c.write;
  }
  // The overlay icon takes the assignment without error but reads back as an empty string.
  EXPECT_EQ(page_->Eval("app.dockIcon.overlayIcon = 'x.png'; app.dockIcon.overlayIcon"), "\"\"");
}

// Sets one environment variable for the lifetime of the object and then restores its earlier
// value, or removes it if it had none; name is kept as a pointer, so it must outlive the object,
// as the string literals used here do.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied into old_ before setenv runs, because setenv may invalidate the
    // pointer that getenv returned.
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    // The third argument 1 overwrites any existing value.
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Each install path holds characters that need quoting in an autostart entry's Exec line. Per
// path: enabling twice leaves one entry that reads back true, another executable reads it as
// false, and disabling removes the file again.
TEST_F(DockTileScriptTest, AutolaunchWritesOneEntryThatReadsBack) {
  ScopedTempDir temp;
  // Both XDG base directories point into the temp dir, so the test reads and writes no real
  // autostart entry.
  ScopedEnv config_home("XDG_CONFIG_HOME", temp.path() + "/config");
  ScopedEnv config_dirs("XDG_CONFIG_DIRS", temp.path() + "/system");
  // The user entry is expected under XDG_CONFIG_HOME/autostart.
  const std::string entry = temp.path() + "/config/autostart/org.nimbral.Nimbral.desktop";
  const char* installs[] = {
      "/opt/plain/bin/nimbral",         "/opt/with space/bin/nimbral",
      "/opt/quote\"d/bin/nimbral",      "/opt/$HOME/bin/nimbral",
      "/opt/100%/bin/nimbral %u",       "/opt/back\\slash/bin/nimbral",
      "/opt/all `$\"\\% of it/nimbral",
  };
  for (const char* install : installs) {
    AutostartEntry::SetExecutableForTesting(install);
    // Starts false on every pass because the previous pass removed the entry.
    EXPECT_EQ(page_->Eval("app.autolaunch"), "false") << install;
    EXPECT_EQ(page_->Eval("app.autolaunch = true; app.autolaunch = true; app.autolaunch"), "true")
        << install;
    EXPECT_TRUE(PathExists(entry));
    // Another install of the program is not this one.
    AutostartEntry::SetExecutableForTesting("/usr/bin/nimbral");
    // The entry still exists but names another executable, so it does not count as on.
    EXPECT_EQ(page_->Eval("app.autolaunch"), "false") << install;
    AutostartEntry::SetExecutableForTesting(install);
    EXPECT_EQ(page_->Eval("app.autolaunch = false; app.autolaunch"), "false") << install;
    EXPECT_FALSE(PathExists(entry)) << install;
  }

  // A line break cannot be written into an entry.
  AutostartEntry::SetExecutableForTesting("/opt/line\nbreak/nimbral");
  // The assignment is refused, so the property stays false and no file is left behind.
  EXPECT_EQ(page_->Eval("app.autolaunch = true; app.autolaunch"), "false");
  EXPECT_FALSE(PathExists(entry));
}

// A system-wide entry that already starts this executable reads as on; switching off cannot delete
// that file, so a user entry with Hidden=true is expected to mask it.
TEST_F(DockTileScriptTest, AutolaunchOffHidesASystemEntry) {
  ScopedTempDir temp;
  ScopedEnv config_home("XDG_CONFIG_HOME", temp.path() + "/config");
  ScopedEnv config_dirs("XDG_CONFIG_DIRS", temp.path() + "/system");
  CreateDirectories(temp.path() + "/system/autostart");
  WriteFileBytes(temp.path() + "/system/autostart/org.nimbral.Nimbral.desktop",
                 "[Desktop Entry]\nType=Application\nName=Nimbral\nExec=/usr/bin/nimbral\n");
  AutostartEntry::SetExecutableForTesting("/usr/bin/nimbral");
  // Reads true whether the system entry alone counts or a user entry was written.
  EXPECT_EQ(page_->Eval("app.autolaunch = true; app.autolaunch"), "true");
  EXPECT_EQ(page_->Eval("app.autolaunch = false; app.autolaunch"), "false");
  std::string user_entry =
      ReadFileBytes(temp.path() + "/config/autostart/org.nimbral.Nimbral.desktop");
  EXPECT_NE(user_entry.find("Hidden=true\n"), std::string::npos) << user_entry;
}

}  // namespace
}  // namespace nimbral
