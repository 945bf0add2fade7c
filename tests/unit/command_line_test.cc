#include "core/CommandLine.h"

#include <gtest/gtest.h>

namespace nimbral {
namespace {

TEST(CommandLineTest, ParsesSwitchFormsValuesAndPositionals) {
  CommandLine line({"prog", "--config=/p/config.xml", "-logging", " --appsrc=http://x/ ", "pos",
                    "--", "--notaswitch"});
  EXPECT_EQ(line.GetSwitchValue("config"), "/p/config.xml");
  EXPECT_TRUE(line.HasSwitch("logging"));
  EXPECT_EQ(line.GetSwitchValue("logging"), "");
  EXPECT_EQ(line.GetSwitchValue("appsrc"), "http://x/");
  EXPECT_FALSE(line.HasSwitch("notaswitch"));
  EXPECT_EQ(line.GetArgs(), (std::vector<std::string>{"pos", "--notaswitch"}));
}

TEST(CommandLineTest, PositionalsKeepTheirWhiteSpace) {
  CommandLine line({"prog", " --logging ", "ulo:a?x=1\n", " ulo:b ", "--", " --c\t"});
  EXPECT_TRUE(line.HasSwitch("logging"));
  EXPECT_EQ(line.GetArgs(), (std::vector<std::string>{"ulo:a?x=1\n", " ulo:b ", " --c\t"}));
}

TEST(CommandLineTest, ValueMayContainEquals) {
  CommandLine line({"prog", "--clientArgs=a=b"});
  EXPECT_EQ(line.GetSwitchValue("clientArgs"), "a=b");
}

}  // namespace
}  // namespace nimbral
