#include "core/SavedCredentials.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbral {
namespace {

using namespace std::string_literals;

TEST(SavedCredentialsTest, EveryValueReadsBackExactly) {
  struct Case {
    const char* name;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"plain", "tok-123"},
      {"markup characters", "a&b<c>\"d'e"},
      {"tab, line feed, carriage return", "a\tb\nc\rd\r\ne"},
      {"white space only", " \t "},
      {"NUL", "a\0b"s},
      {"control characters", "\x01\x02\x1b\x7f"},
      {"U+FFFE and U+FFFF", "x\xEF\xBF\xBEy\xEF\xBF\xBF"},
      {"lone surrogate (as script strings may hold)", "\xED\xA0\x80"},
      {"bytes that are not UTF-8", "\xFF\xC0\x80\x80"},
      {"non-ASCII", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    for (bool as_token : {true, false}) {
      std::string token = as_token ? c.value : "t";
      std::string secret = as_token ? "s" : c.value;
      SavedCredentials read;
      ASSERT_TRUE(ParseCredentialsDocument(CredentialsDocument(token, secret), &read)) << c.name;
      EXPECT_TRUE(read.has_token && read.has_secret) << c.name;
      EXPECT_EQ(read.token, token) << c.name;
      EXPECT_EQ(read.secret, secret) << c.name;
    }
  }
}

TEST(SavedCredentialsTest, OrdinaryValuesKeepTheStoredFormat) {
  EXPECT_EQ(CredentialsDocument("a&b", "s\"x"), "<a v=\"1\"><d t=\"a&amp;b\" s=\"s&quot;x\"/></a>");
  EXPECT_EQ(CredentialsDocument("", "s"), "<a v=\"1\"><d s=\"s\"/></a>");
  // Documents saved before the Base64 forms existed read as they always did.
  SavedCredentials read;
  ASSERT_TRUE(ParseCredentialsDocument("<a v=\"1\"><d t=\"x&lt;y\" s=\"k\"/></a>", &read));
  EXPECT_EQ(read.token, "x<y");
  EXPECT_EQ(read.secret, "k");
}

TEST(SavedCredentialsTest, BrokenBase64FormIsAParseError) {
  SavedCredentials read;
  EXPECT_FALSE(ParseCredentialsDocument("<a v=\"1\"><d tb=\"!!\" s=\"k\"/></a>", &read));
  EXPECT_FALSE(read.has_token || read.has_secret);
}

}  // namespace
}  // namespace nimbral
