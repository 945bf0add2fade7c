// The autostart entry's Exec quoting, both ways.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/AutostartEntry.h"
#include "tests/fakes/scoped_process_state.h"

namespace nimbral {
namespace {

TEST(AutostartEntryTest, ExecArgumentIsQuotedThenEscapedAsAString) {
  struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/usr/bin/nimbral", "\"/usr/bin/nimbral\""},
      {"/opt/a b/nimbral", "\"/opt/a b/nimbral\""},
      {"/q\"/nimbral", "\"/q\\\\\"/nimbral\""},
      {"/$x/`y`", "\"/\\\\$x/\\\\`y\\\\`\""},
      {"/100%/n", "\"/100%%/n\""},
      {"/back\\slash", "\"/back\\\\\\\\slash\""},
      {"/tab\there", "\"/tab\\there\""},
  };
  for (const auto& c : cases) {
    std::string exec = AutostartEntry::QuoteExecArgument(c.path);
    EXPECT_EQ(exec, c.exec) << c.path;
    std::string back;
    ASSERT_TRUE(AutostartEntry::FirstExecArgument(exec + " --flag %u", &back)) << c.path;
    EXPECT_EQ(back, c.path);
  }
  EXPECT_EQ(AutostartEntry::QuoteExecArgument("/line\nbreak"), "");
}

TEST(AutostartEntryTest, FirstArgumentOfHandWrittenEntries) {
  struct {
    const char* exec;
    bool parses;
    const char* first;
  } cases[] = {
      {"nimbral %u", true, "nimbral"},
      {"  /usr/bin/nimbral", true, "/usr/bin/nimbral"},
      {"/opt/100%%/nimbral", true, "/opt/100%/nimbral"},
      {"\"/unterminated", false, ""},
      {"", false, ""},
      {"/a\\sb c", true, "/a"},  // "\\s" is a space: it ends the argument
  };
  for (const auto& c : cases) {
    std::string first;
    EXPECT_EQ(AutostartEntry::FirstExecArgument(c.exec, &first), c.parses) << c.exec;
    if (c.parses) {
      EXPECT_EQ(first, c.first) << c.exec;
    }
  }
}

// A start at login opens the application this launch opened: the selecting
// switches follow the executable, each quoted on its own, nothing else.
TEST(AutostartEntryTest, EntryCarriesTheSwitchesThatSelectTheApplication) {
  testing_support::ScopedCommandLine line({"--appsrc=http://chat.example/?a=1&b=$HOME 100%",
                                           "--config=my conf.xml", "--logging", "--qa=/tmp/x.js"});
  std::vector<std::string> switches = AutostartEntry::SelectingSwitches();
  ASSERT_EQ(switches, (std::vector<std::string>{"--appsrc=http://chat.example/?a=1&b=$HOME 100%",
                                                "--config=my conf.xml"}));

  ScopedTempDir home;
  AutostartEntry entry(home.path(), {}, "org.nimbral.Nimbral", "Nimbral", "/opt/n b/nimbral",
                       switches);
  ASSERT_TRUE(entry.SetEnabled(true));
  std::ifstream file(entry.path());
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\nExec=\"/opt/n b/nimbral\" "
                      "\"--appsrc=http://chat.example/?a=1&b=\\\\$HOME 100%%\" "
                      "\"--config=my conf.xml\"\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(entry.IsEnabled());

  // A value no Exec line can hold writes no entry at all.
  AutostartEntry broken(home.path(), {}, "org.nimbral.Other", "Nimbral", "/usr/bin/nimbral",
                        {"--appsrc=http://x/\n"});
  EXPECT_FALSE(broken.SetEnabled(true));
}

TEST(AutostartEntryTest, NoSelectingSwitchesWithoutThem) {
  testing_support::ScopedCommandLine line({"--logging", "--appsrc="});
  EXPECT_TRUE(AutostartEntry::SelectingSwitches().empty());
}

}  // namespace
}  // namespace nimbral
