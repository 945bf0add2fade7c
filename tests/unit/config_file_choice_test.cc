#include "core/ConfigFileChoice.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/AppConfig.h"
#include "core/Log.h"
#include "tests/fakes/scoped_process_state.h"

namespace nimbral {
namespace {

using testing_support::ScopedCommandLine;
using testing_support::WriteTestFile;

const char kGood[] = "<config><app name='N' src='http://good/'/></config>";
const char kBroken[] = "<config>\n<app name=></config>";

// An executable folder with an optional packaged file, and a user folder.
class ConfigFileChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_dir_ = root_.path() + "/bin";
    ASSERT_EQ(mkdir(exe_dir_.c_str(), 0700), 0);
    packaged_ = exe_dir_ + "/config.xml";
    user_ = root_.path() + "/user.xml";
    named_ = root_.path() + "/named.xml";
  }

  ConfigFileChoice Choose(const std::string& switch_value) {
    AppConfig config(exe_dir_, root_.path() + "/data");
    return ChooseConfigFile(config, switch_value, user_);
  }

  ScopedTempDir root_;
  std::string exe_dir_;
  std::string packaged_;
  std::string user_;
  std::string named_;
};

TEST_F(ConfigFileChoiceTest, NamedThenUserThenPackaged) {
  struct Case {
    const char* name;
    const char* named;     // content, nullptr: no such file
    const char* user;      // content, nullptr: no such file
    const char* packaged;  // content, nullptr: no such file
    bool pass_switch;
    std::string expected_file;
    std::vector<std::string> expected_problems;  // fragments, one per line
  };
  const std::string p = "/bin/config.xml";
  const Case cases[] = {
      {"only packaged", nullptr, nullptr, kGood, false, p, {}},
      {"user before packaged", nullptr, kGood, kGood, false, "/user.xml", {}},
      {"named before user", kGood, kGood, kGood, true, "/named.xml", {}},
      {"named missing",
       nullptr,
       kGood,
       kGood,
       true,
       "/user.xml",
       {"named.xml cannot be used: No such file or directory; reading "}},
      {"named malformed",
       kBroken,
       nullptr,
       kGood,
       true,
       p,
       {"named.xml cannot be used: not well-formed (invalid token) at line 2, column 10; reading"}},
      {"user malformed",
       nullptr,
       kBroken,
       kGood,
       false,
       p,
       {"user.xml cannot be used: not well-formed"}},
      {"all broken",
       kBroken,
       kBroken,
       kBroken,
       true,
       "",
       {"named.xml cannot", "user.xml cannot", "config.xml cannot"}},
      {"bare build", nullptr, nullptr, nullptr, false, p, {}},
      {"bare build, named missing",
       nullptr,
       nullptr,
       nullptr,
       true,
       "",
       {"named.xml cannot be used: No such file or directory; using the built-in settings"}},
  };
  ScopedCommandLine no_switches({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& file : {named_, user_, packaged_}) unlink(file.c_str());
    for (const auto& [content, file] :
         {std::pair{c.named, named_}, std::pair{c.user, user_}, std::pair{c.packaged, packaged_}}) {
      if (content) {
        ASSERT_TRUE(WriteTestFile(file, content));
      }
    }
    ConfigFileChoice choice = Choose(c.pass_switch ? named_ : "");
    EXPECT_EQ(choice.file, c.expected_file.empty() ? "" : root_.path() + c.expected_file);
    ASSERT_EQ(choice.problems.size(), c.expected_problems.size());
    for (size_t i = 0; i < choice.problems.size(); ++i) {
      EXPECT_NE(choice.problems[i].find(c.expected_problems[i]), std::string::npos)
          << choice.problems[i];
      EXPECT_EQ(choice.problems[i].find('\n'), std::string::npos);
    }
  }
}

TEST_F(ConfigFileChoiceTest, RelativeSwitchValueIsTakenFromExecutableFolder) {
  ASSERT_TRUE(WriteTestFile(exe_dir_ + "/mine.xml", kGood));
  EXPECT_EQ(Choose("mine.xml").file, exe_dir_ + "/mine.xml");
}

TEST_F(ConfigFileChoiceTest, FileProblemNamesTheReason) {
  ASSERT_TRUE(WriteTestFile(named_, ""));
  EXPECT_EQ(AppConfig::FileProblem(root_.path()), "Is a directory");
  EXPECT_NE(AppConfig::FileProblem(named_).find("no element found"), std::string::npos);
  ASSERT_TRUE(WriteTestFile(named_, kGood));
  EXPECT_EQ(AppConfig::FileProblem(named_), "");
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(named_.c_str(), 0), 0);
    EXPECT_EQ(AppConfig::FileProblem(named_), "Permission denied");
  }
}

TEST(UserConfigFileTest, LiesUnderXdgConfigHome) {
  ScopedEnv config_home("XDG_CONFIG_HOME", "/xdg/config");
  EXPECT_EQ(UserConfigFile(), "/xdg/config/nimbral/config.xml");
}

TEST(LoggingDestinationTest, SystemLogOnlyWhenItsSocketAnswers) {
  ScopedTempDir dir;
  const std::string path = dir.path() + "/log";
  EXPECT_EQ(LoggingDestinationFor(path), LogDestination::kStandardError);
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(LoggingDestinationFor(path), LogDestination::kSystemLog);
  close(fd);
  // A socket file nobody serves any more.
  EXPECT_EQ(LoggingDestinationFor(path), LogDestination::kStandardError);
}

}  // namespace
}  // namespace nimbral
