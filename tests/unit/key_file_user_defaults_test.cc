#include "core/KeyFileUserDefaults.h"

#include <gtest/gtest.h>

#include "tests/fakes/ScopedTempDir.h"

namespace nimbral {
namespace {

TEST(KeyFileUserDefaultsTest, MissingFileReadsAsFalseAndEmpty) {
  ScopedTempDir temp;
  KeyFileUserDefaults defaults(temp.path() + "/none/defaults.conf");
  EXPECT_FALSE(defaults.GetBool("flag"));
  EXPECT_EQ(defaults.GetString("text"), "");
}

TEST(KeyFileUserDefaultsTest, ValuesSurviveANewReaderAndKeepOtherContent) {
  ScopedTempDir temp;
  const std::string path = temp.path() + "/nimbral/defaults.conf";
  WriteFileBytes(path,
                 "# kept\n[Other]\nflag=true\n[Defaults]\ntext = old\nflag=false\n[Last]\nx=1\n");
  {
    KeyFileUserDefaults defaults(path);
    EXPECT_EQ(defaults.GetString("text"), "old");
    EXPECT_FALSE(defaults.GetBool("flag"));
    EXPECT_TRUE(defaults.SetBool("flag", true));
    EXPECT_TRUE(defaults.SetString("text", " two\nlines\\ and\ttab"));
    EXPECT_TRUE(defaults.SetString("added", "v"));
  }
  KeyFileUserDefaults reader(path);
  EXPECT_TRUE(reader.GetBool("flag"));
  EXPECT_EQ(reader.GetString("text"), " two\nlines\\ and\ttab");
  EXPECT_EQ(reader.GetString("added"), "v");
  EXPECT_EQ(ReadFileBytes(path),
            "# kept\n[Other]\nflag=true\n[Defaults]\ntext=\\stwo\\nlines\\\\ and\\ttab\n"
            "flag=true\nadded=v\n[Last]\nx=1\n");

  EXPECT_TRUE(reader.Remove("flag"));
  EXPECT_FALSE(reader.GetBool("flag"));
  EXPECT_EQ(reader.GetString("added"), "v");
}

TEST(KeyFileUserDefaultsTest, CreatesFolderAndGroupAndRefusesOddKeys) {
  ScopedTempDir temp;
  const std::string path = temp.path() + "/a/b/defaults.conf";
  KeyFileUserDefaults defaults(path);
  EXPECT_TRUE(defaults.SetBool("ulo_keychain_migrated", true));
  EXPECT_EQ(ReadFileBytes(path), "[Defaults]\nulo_keychain_migrated=true\n");
  for (const char* key : {"", "a=b", "a b", "[x]", "a\nb"}) {
    EXPECT_FALSE(defaults.SetString(key, "v")) << key;
  }
  EXPECT_EQ(ReadFileBytes(path), "[Defaults]\nulo_keychain_migrated=true\n");
}

TEST(KeyFileUserDefaultsTest, DefaultPathIsUnderTheConfigHome) {
  ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(KeyFileUserDefaults::DefaultPath(), "/cfg/nimbral/defaults.conf");
}

}  // namespace
}  // namespace nimbral
