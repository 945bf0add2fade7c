#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/JsonReader.h"

namespace nimbral {
namespace {

TEST(JsonReaderTest, CollectsStringMembersOfValidObjects) {
  struct Case {
    const char* text;
    JsonStringMembers expected;
  };
  const std::vector<Case> cases = {
      {"{}", {}},
      {" \t\r\n{\"a\":\"b\"} \n", {{"a", "b"}}},
      {"{\"a\":1,\"b\":\"x\",\"c\":[1,{\"d\":\"e\"},null,true,false],\"e\":{\"f\":\"g\"}}",
       {{"b", "x"}}},
      {"{\"n\":-0.5e+10,\"m\":0,\"o\":12.25E-3,\"s\":\"\"}", {{"s", ""}}},
      {"{\"esc\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"}",
       {{"esc", "\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80"}}},
      {"{\"a\":\"first\",\"a\":\"last\"}", {{"a", "last"}}},
      {"{\"a\":\"first\",\"a\":2}", {}},
      {"{\"utf8\":\"\xC3\xA9\xE2\x82\xAC\"}", {{"utf8", "\xC3\xA9\xE2\x82\xAC"}}},
  };
  for (const Case& c : cases) {
    JsonStringMembers members;
    EXPECT_TRUE(ParseJsonObjectStrings(c.text, &members)) << c.text;
    EXPECT_EQ(members, c.expected) << c.text;
  }
}

TEST(JsonReaderTest, RefusesMalformedOrNonObjectText) {
  const std::vector<std::string> bad = {
      "",
      "[]",
      "\"s\"",
      "{",
      "{\"a\":\"b\",}",
      "{\"a\":\"b\"} x",
      "{\"a\":\"b\"}{}",
      "{'a':'b'}",
      "{a:\"b\"}",
      "{\"a\":01}",
      "{\"a\":1.}",
      "{\"a\":.5}",
      "{\"a\":+1}",
      "{\"a\":NaN}",
      "{\"a\":tru}",
      "{\"a\":\"tab\there\"}",
      "{\"a\":\"\\x\"}",
      "{\"a\":\"\\ud800\"}",
      "{\"a\":\"\\udc00\"}",
      "{\"a\":\"\xC3\"}",
      "{\"a\":\"\xC0\xAF\"}",
      "{\"a\":\"\xED\xA0\x80\"}",
      "{\"a\" \"b\"}",
      "{\"a\":[1,]}",
      "/*c*/{}",
      std::string("{\"a\":\"b\"}\0", 10),
      std::string(300, '[') + std::string(300, ']'),
      "{\"a\":" + std::string(300, '[') + std::string(300, ']') + "}",
  };
  for (const std::string& text : bad) {
    JsonStringMembers members = {{"stale", "x"}};
    EXPECT_FALSE(ParseJsonObjectStrings(text, &members)) << text;
  }
}

}  // namespace
}  // namespace nimbral
