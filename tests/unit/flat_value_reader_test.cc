// The JSON list the page's helper writes for an object's entries or an
// array's items: every kind of value reads back exactly, and text that a
// hostile web process could send instead ends the list without a crash.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bridge/protocol/FlatValueReader.h"

namespace nimbral {
namespace wire {
namespace {

// Reads every value of `json` (no keys), "o" standing for a kept-aside object.
std::vector<WireValue> ReadAll(const std::string& json, size_t* objects) {
  FlatValueReader reader(json);
  std::vector<WireValue> values;
  *objects = 0;
  while (!reader.AtEnd()) {
    WireValue value;
    bool is_object = false;
    if (!reader.ReadValue(&value, &is_object)) break;
    if (is_object) ++*objects;
    values.push_back(is_object ? WireValue::String("o") : value);
  }
  return values;
}

TEST(FlatValueReaderTest, EveryKindOfValueReadsBackExactly) {
  size_t objects = 0;
  std::vector<WireValue> values = ReadAll(
      "[\"a\\u0000b\",\"\\udfffx\",1,-2147483648,2147483648,0.1,-1.5e-300,1e+21,true,false,"
      "null,[0],[1],[2],[3],[4],[5],[1]]",
      &objects);
  ASSERT_EQ(values.size(), 18u);
  EXPECT_EQ(values[0].text, std::string("a\0b", 3));
  EXPECT_EQ(values[1].text, "\xED\xBF\xBFx");  // the lone surrogate, as the wire spells it
  EXPECT_EQ(values[2].type, WireValue::Type::kInt);
  EXPECT_EQ(values[3].int_value, -2147483647 - 1);
  EXPECT_EQ(values[4].type, WireValue::Type::kDouble);
  EXPECT_EQ(values[4].double_value, 2147483648.0);
  EXPECT_EQ(values[5].double_value, 0.1);
  EXPECT_EQ(values[6].double_value, -1.5e-300);
  EXPECT_EQ(values[7].double_value, 1e21);
  EXPECT_EQ(values[8].type, WireValue::Type::kTrue);
  EXPECT_EQ(values[9].type, WireValue::Type::kFalse);
  EXPECT_EQ(values[10].type, WireValue::Type::kNull);
  EXPECT_EQ(values[11].type, WireValue::Type::kUndefined);
  EXPECT_TRUE(std::isnan(values[13].double_value));
  EXPECT_EQ(values[14].double_value, INFINITY);
  EXPECT_EQ(values[15].double_value, -INFINITY);
  EXPECT_EQ(values[16].type, WireValue::Type::kDouble);
  EXPECT_TRUE(values[16].double_value == 0 && std::signbit(values[16].double_value));
  EXPECT_EQ(objects, 2u);
}

TEST(FlatValueReaderTest, KeysAndValuesAlternate) {
  const std::string json = "[\"k1\",1,\"\",\"v\",\"k\\\"3\",[1]]";
  FlatValueReader reader(json);
  std::vector<std::string> keys;
  std::string key;
  WireValue value;
  bool is_object = false;
  while (!reader.AtEnd() && reader.ReadKey(&key) && reader.ReadValue(&value, &is_object)) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"k1", "", "k\"3"}));
  EXPECT_TRUE(is_object);
  EXPECT_TRUE(reader.AtEnd());
}

TEST(FlatValueReaderTest, MalformedTextEndsTheList) {
  struct Case {
    const char* json;
    size_t readable;  // values read before the list ends
  };
  const Case cases[] = {
      {"", 0},
      {"{}", 0},
      {"[", 0},
      {"[]", 0},
      {"[1,", 1},
      {"[1,x]", 1},
      {"[\"open", 0},
      {"[tru]", 0},
      {"[[9]]", 0},
      {"[[1", 0},
      {"[[11]]", 0},
      {"[1e999]", 0},
      {"[inf,1]", 0},
      {"[nan]", 0},
      {"[-]", 0},
      {"[1 2]", 1},
      {"[\"\\ud800\\\"]", 0},
  };
  for (const Case& c : cases) {
    size_t objects = 0;
    EXPECT_EQ(ReadAll(c.json, &objects).size(), c.readable) << c.json;
  }
  const std::string numbers = "[1,2]";
  FlatValueReader keys(numbers);
  std::string key;
  EXPECT_FALSE(keys.ReadKey(&key));  // a key must be a string
  EXPECT_TRUE(keys.AtEnd());
}

}  // namespace
}  // namespace wire
}  // namespace nimbral
