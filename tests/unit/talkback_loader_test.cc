#include "main/TalkbackLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/fakes/FakeSystemLog.h"

namespace nimbral {
namespace {

namespace fs = std::filesystem;

std::string FixtureDir(const std::string& variant) {
  return std::string(NIMBRAL_TALKBACK_FIXTURES_DIR) + "/" + variant;
}

// Points the fixture libraries' call record at a fresh file.
class TalkbackLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = fs::temp_directory_path() / ("talkback-record-" + std::to_string(getpid()));
    fs::remove(record_);
    setenv("TALKBACK_FIXTURE_RECORD", record_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TALKBACK_FIXTURE_RECORD");
    fs::remove(record_);
  }
  std::string Record() const {
    std::ifstream file(record_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path record_;
};

TEST_F(TalkbackLoaderTest, RejectedOrMissingLibraryWritesOneFailureLineAndStaysUnbound) {
  struct Case {
    const char* variant;
    const char* record;  // calls the library saw
  };
  const Case cases[] = {
      {"absent-folder", ""}, {"wrong_identity", ""},  {"old_version", ""},
      {"missing_entry", ""}, {"init_fails", nullptr},  // init was called, with a failure result
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    fs::remove(record_);
    TalkbackLoader loader;
    FakeSystemLog log;
    EXPECT_NE(BindCrashReporter(loader, FixtureDir(c.variant), log), 0);
    EXPECT_EQ(log.lines, std::vector<std::string>{"Talkback failed to initialize"});
    EXPECT_FALSE(loader.IsBound());
    if (c.record) {
      EXPECT_EQ(Record(), c.record);
    }
    loader.Unbind();  // nothing bound: no terminate call
    EXPECT_EQ(Record().find("terminate"), std::string::npos);
  }
}

TEST_F(TalkbackLoaderTest, BindsLibraryInBaseOrSubfolderAndInitialisesWithManifest) {
  for (const char* variant : {"good", "nested"}) {
    SCOPED_TRACE(variant);
    fs::remove(record_);
    TalkbackLoader loader;
    FakeSystemLog log;
    std::string base = FixtureDir(variant);
    EXPECT_EQ(BindCrashReporter(loader, base, log), 0);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(loader.IsBound());
    EXPECT_EQ(Record(), "init 9 " + base + " talkback/manifest.ini\n");
    loader.Unbind();
    EXPECT_FALSE(loader.IsBound());
    EXPECT_EQ(Record(), "init 9 " + base + " talkback/manifest.ini\nterminate\n");
  }
}

TEST(CrashReporterBaseDirTest, EnvironmentOverridesExecutableFolder) {
  setenv("FC_SPIRAL_BASE", "/opt/reporter", 1);
  EXPECT_EQ(CrashReporterBaseDir(), "/opt/reporter");
  unsetenv("FC_SPIRAL_BASE");
  std::string exe_dir = fs::read_symlink("/proc/self/exe").parent_path().string();
  EXPECT_EQ(CrashReporterBaseDir(), exe_dir);
}

}  // namespace
}  // namespace nimbral
