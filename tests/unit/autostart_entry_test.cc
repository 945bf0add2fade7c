// The autostart entry's Exec quoting, both ways.

#include <gtest/gtest.h>

#include <string>

#include "core/AutostartEntry.h"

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

}  // namespace
}  // namespace nimbral
