#include "core/AppConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "core/XmlParser.h"
#include "tests/fakes/scoped_process_state.h"

namespace nimbral {
namespace {

using testing_support::ScopedCommandLine;
using testing_support::ScopedLogCapture;
using testing_support::WriteTestFile;

// A private executable folder and user data folder under a temporary root.
class AppConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    exe_dir_ = root_.path() + "/app/bin";
    app_data_dir_ = root_.path() + "/home/.local/share/nimbral";
    ASSERT_EQ(system_mkdir(root_.path() + "/app"), 0);
    ASSERT_EQ(system_mkdir(exe_dir_), 0);
  }

  static int system_mkdir(const std::string& path) { return mkdir(path.c_str(), 0700); }

  // Writes `xml` as config.xml next to the executable and loads it.
  bool LoadXml(AppConfig* config, const std::string& xml) {
    EXPECT_TRUE(WriteTestFile(exe_dir_ + "/config.xml", xml));
    return config->Load("");
  }

  std::string Path(const std::string& relative) const { return root_.path() + "/" + relative; }

  ScopedTempDir root_;
  std::string exe_dir_;
  std::string app_data_dir_;
};

TEST_F(AppConfigTest, DefaultsBeforeAnyFile) {
  ScopedCommandLine no_switches({});
  AppConfig config(exe_dir_, app_data_dir_);
  EXPECT_FALSE(config.main_url().empty());
  EXPECT_EQ(config.main_url().compare(0, 4, "http"), 0);
  EXPECT_EQ(config.name(), "Nimbral");
  EXPECT_EQ(config.run_name(), "Nimbral");
  EXPECT_EQ(config.appcast_url(), "");
  EXPECT_EQ(config.validity_id(), "");
  EXPECT_EQ(config.exe_dir(), exe_dir_);
  EXPECT_EQ(config.resources_dir(), root_.path() + "/app/Resources");
  EXPECT_EQ(config.app_data_dir(), app_data_dir_);
  // The data folder is created with its parents; the cache lies inside it.
  struct stat info;
  ASSERT_EQ(stat(app_data_dir_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(config.data_path(), app_data_dir_);
  EXPECT_EQ(config.cache_path(), app_data_dir_ + "/.cache");
  EXPECT_EQ(config.GetResourcePath("nonet/index.html"),
            root_.path() + "/app/Resources/nonet/index.html");
  EXPECT_EQ(config.GetDataPath("console.log"), app_data_dir_ + "/console.log");
}

TEST_F(AppConfigTest, AppElementRules) {
  struct Case {
    const char* label;
    std::vector<std::string> switches;
    const char* xml;
    const char* main_url;  // nullptr: the built-in default stays
    const char* name;
    const char* run_name;
  } cases[] = {
      {"switch wins over src",
       {"--appsrc=http://switch.test/"},
       "<config><app src='http://attr.test/'/></config>",
       "http://switch.test/",
       "Nimbral",
       "Nimbral"},
      {"src without switch",
       {},
       "<config><app src='http://attr.test/'/></config>",
       "http://attr.test/",
       "Nimbral",
       "Nimbral"},
      {"app without src or switch empties url",
       {},
       "<config><app name='X'/></config>",
       "",
       "X",
       "X"},
      {"later runName replaces",
       {},
       "<config><app name='X' src='http://a/'/><app src='http://a/' runName='Y'/></config>",
       "http://a/",
       "X",
       "Y"},
      {"runName then name alone follows name",
       {},
       "<config><app runName='Y' src='http://a/'/><app name='Z' src='http://a/'/></config>",
       "http://a/",
       "Z",
       "Z"},
      {"app outside config ignored",
       {},
       "<root><app name='Out' src='http://out/'/><config/><app name='After'/></root>",
       nullptr,
       "Nimbral",
       "Nimbral"},
      {"elements matched by local name in any namespace",
       {},
       "<c:config xmlns:c='urn:c'><deep><c:app name='Ns' src='http://ns/'/></deep></c:config>",
       "http://ns/",
       "Ns",
       "Ns"},
      {"namespaced attributes ignored",
       {},
       "<config xmlns:a='urn:a'><app a:name='Bad' src='http://a/'/></config>",
       "http://a/",
       "Nimbral",
       "Nimbral"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedCommandLine command_line(c.switches);
    AppConfig config(exe_dir_, app_data_dir_);
    std::string default_url = config.main_url();
    ASSERT_TRUE(LoadXml(&config, c.xml));
    EXPECT_EQ(config.main_url(), c.main_url ? c.main_url : default_url);
    EXPECT_EQ(config.name(), c.name);
    EXPECT_EQ(config.run_name(), c.run_name);
  }
}

TEST_F(AppConfigTest, AppcastExpandedValidityIdVerbatim) {
  ScopedCommandLine no_switches({});
  AppConfig config(exe_dir_, app_data_dir_);
  ASSERT_TRUE(LoadXml(&config,
                      "<config><app src='http://a/' appcast='https://u.test/%OSNAME%/feed.xml' "
                      "validityId='$OSNAME-1'/></config>"));
  EXPECT_EQ(config.appcast_url(), "https://u.test/linux/feed.xml");
  EXPECT_EQ(config.validity_id(), "$OSNAME-1");
}

TEST_F(AppConfigTest, ExpandPathVariables) {
  AppConfig config(exe_dir_, app_data_dir_);
  const std::string& d = app_data_dir_;
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"$OSUSERDATA/sub", d + "/sub"},
      {"%OSUSERDATA%/sub", d + "/sub"},
      {"%OSUSERDATA/sub", "%OSUSERDATA/sub"},  // only a leading "%"
      {"OSUSERDATA/sub", "OSUSERDATA/sub"},    // bare name at index 0
      {"/x/OSUSERDATA", "/x/OSUSERDATA"},      // bare name later
      {"$UNKNOWN/sub", "$UNKNOWN/sub"},
      {"$/%/%%", "$/%/%%"},
      {"/opt/$OSNAME/x", "/opt/linux/x"},
      {"%OSNAME%", "linux"},
      {"$OSUSERDATA/$OSNAME/%OSNAME%", d + "/linux/linux"},
      {"a$OSUSERDATA$OSUSERDATA", "a" + d + d},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config.ExpandPathVariables(c.input), c.expected) << c.input;
  }
}

TEST_F(AppConfigTest, ExpansionEndsWhenValueContainsPlaceholder) {
  // A data folder whose own name holds the placeholder must not be expanded again.
  std::string odd_dir = Path("odd$OSUSERDATA");
  AppConfig config(exe_dir_, odd_dir);
  EXPECT_EQ(config.ExpandPathVariables("$OSUSERDATA/s"), odd_dir + "/s");
  AppConfig no_data_dir(exe_dir_, "");
  EXPECT_EQ(no_data_dir.ExpandPathVariables("$OSUSERDATA/s"), "$OSUSERDATA/s");
}

TEST_F(AppConfigTest, PathsElementRules) {
  std::string blocker = Path("plain-file");
  ASSERT_TRUE(WriteTestFile(blocker, "x"));
  ASSERT_EQ(mkdir(Path("real").c_str(), 0700), 0);
  ASSERT_EQ(symlink(Path("real").c_str(), Path("link").c_str()), 0);
  struct Case {
    const char* label;
    std::string paths;  // attributes of the paths element
    std::string data;
    std::string cache;
  } cases[] = {
      {"existing data dir canonicalised, cache inside", "data='" + Path("link/../link") + "'",
       Path("real"), Path("real/.cache")},
      {"missing data dir created", "data='" + Path("new/deep") + "'", Path("new/deep"),
       Path("new/deep/.cache")},
      {"placeholder in data", "data='$OSUSERDATA/profile'", app_data_dir_ + "/profile",
       app_data_dir_ + "/profile/.cache"},
      {"data that cannot be created falls back", "data='" + blocker + "/sub'", app_data_dir_,
       app_data_dir_ + "/.cache"},
      {"data that is a file falls back", "data='" + blocker + "'", app_data_dir_,
       app_data_dir_ + "/.cache"},
      {"explicit cache created", "data='" + Path("real") + "' cache='%OSUSERDATA%/c'", Path("real"),
       app_data_dir_ + "/c"},
      {"cache that cannot be created follows data",
       "data='" + Path("real") + "' cache='" + blocker + "/c'", Path("real"), Path("real/.cache")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedCommandLine no_switches({});
    AppConfig config(exe_dir_, app_data_dir_);
    ASSERT_TRUE(LoadXml(&config, "<config><paths " + c.paths + "/></config>"));
    EXPECT_EQ(config.data_path(), c.data);
    EXPECT_EQ(config.cache_path(), c.cache);
  }
  struct stat info;
  EXPECT_EQ(stat(Path("new/deep").c_str(), &info), 0);
  EXPECT_EQ(stat((app_data_dir_ + "/c").c_str(), &info), 0);
}

TEST_F(AppConfigTest, FileLongerThanOneReadBlockIsReadToTheEnd) {
  ScopedCommandLine no_switches({});
  AppConfig config(exe_dir_, app_data_dir_);
  std::string padding = "<!--" + std::string(2 * XmlParser::kBlockSize, 'x') + "-->";
  ASSERT_TRUE(
      LoadXml(&config, "<config>" + padding + "<app name='Late' src='http://a/'/></config>"));
  EXPECT_EQ(config.name(), "Late");
}

TEST_F(AppConfigTest, MalformedFileKeepsEarlierValuesAndLogs) {
  ScopedEnv keys(kTraceKeysVariable, "-xml-");
  ScopedCommandLine no_switches({});
  ScopedLogCapture log;
  AppConfig config(exe_dir_, app_data_dir_);
  EXPECT_FALSE(
      LoadXml(&config, "<config>\n<app name='First' src='http://first/'/>\n<app name=></config>"));
  EXPECT_EQ(config.name(), "First");
  EXPECT_EQ(config.main_url(), "http://first/");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("XML parsing error at (3, 10) : "), std::string::npos)
      << log.lines()[0];
}

TEST_F(AppConfigTest, MissingFileChangesNothing) {
  ScopedCommandLine no_switches({});
  AppConfig config(exe_dir_, app_data_dir_);
  std::string url = config.main_url();
  EXPECT_FALSE(config.Load(""));
  EXPECT_FALSE(config.Load(Path("absent.xml")));
  EXPECT_EQ(config.main_url(), url);
  EXPECT_EQ(config.name(), "Nimbral");
}

TEST_F(AppConfigTest, RelativePathIsTakenFromExecutableFolder) {
  ScopedEnv keys(kTraceKeysVariable, "-app-");
  ScopedCommandLine no_switches({});
  ASSERT_EQ(mkdir((exe_dir_ + "/sub").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Path("cwd").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(Path("cwd/sub").c_str(), 0700), 0);
  ASSERT_TRUE(WriteTestFile(exe_dir_ + "/sub/my.xml", "<config><app name='FromExe'/></config>"));
  ASSERT_TRUE(WriteTestFile(Path("cwd/sub/my.xml"), "<config><app name='FromCwd'/></config>"));
  char old_cwd[PATH_MAX];
  ASSERT_NE(getcwd(old_cwd, sizeof(old_cwd)), nullptr);
  ASSERT_EQ(chdir(Path("cwd").c_str()), 0);

  ScopedLogCapture log;
  AppConfig config(exe_dir_, app_data_dir_);
  bool loaded = config.Load("sub/my.xml");
  ASSERT_EQ(chdir(old_cwd), 0);

  EXPECT_TRUE(loaded);
  EXPECT_EQ(config.name(), "FromExe");
  bool logged = false;
  for (const std::string& line : log.lines()) {
    if (line.find("] AppConfig::Load " + exe_dir_ + "/sub/my.xml\n") != std::string::npos) {
      logged = true;
    }
  }
  EXPECT_TRUE(logged);
}

TEST_F(AppConfigTest, ShippedDefaultConfigurationLoads) {
  ScopedCommandLine no_switches({});
  AppConfig config(exe_dir_, app_data_dir_);
  ASSERT_TRUE(config.Load(NIMBRAL_SOURCE_DIR "/resources/config.xml"));
  EXPECT_EQ(config.name(), "Nimbral");
  EXPECT_EQ(config.main_url().compare(0, 4, "http"), 0);
  EXPECT_EQ(config.data_path(), app_data_dir_);
}

}  // namespace
}  // namespace nimbral

namespace nimbral {
namespace {

TEST(AppConfigDefaultsTest, UserDataFolderLiesUnderXdgDataHome) {
  ScopedEnv data_home("XDG_DATA_HOME", "/xdg/data");
  EXPECT_EQ(AppConfig::DefaultAppDataDir(), "/xdg/data/nimbral");
}

}  // namespace
}  // namespace nimbral
