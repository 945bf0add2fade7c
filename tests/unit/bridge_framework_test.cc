#include <gtest/gtest.h>

#include "api/BridgeUtil.h"

namespace nimbral {
namespace {

const MemberEntry kTable[] = {
    {"alpha", kMemberFunction},          {"beta", kMemberReadOnlyProperty},
    {"delta", kMemberReadWriteProperty}, {"gamma", 7},
    {"omega", kMemberFunction},
};
const char* const kNames[] = {"fire", "register", "unregister"};

class NullHandler : public CefV8Handler {
 public:
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
               CefRefPtr<CefV8Value>&, CefString&) override {
    return false;
  }
};

class NullAccessor : public CefV8Accessor {
 public:
  bool Get(const CefString&, const CefRefPtr<CefV8Value>, CefRefPtr<CefV8Value>&,
           CefString&) override {
    return false;
  }
  bool Set(const CefString&, const CefRefPtr<CefV8Value>, const CefRefPtr<CefV8Value>,
           CefString&) override {
    return false;
  }
};

TEST(BridgeFrameworkTest, BinarySearchFindsEveryNameAndNothingElse) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(FindMember(kTable, 5, kTable[i].name), i);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FindName(kNames, 3, kNames[i]), i);
  for (const char* miss : {"", "a", "alphA", "Alpha", "c", "zeta", "omega2"}) {
    EXPECT_EQ(FindMember(kTable, 5, miss), -1) << miss;
    EXPECT_EQ(FindName(kNames, 3, miss), -1) << miss;
  }
  EXPECT_EQ(FindMember(kTable, 0, "alpha"), -1);
}

TEST(BridgeFrameworkTest, AddMembersRegistersByKindInTableOrder) {
  auto object = CefV8Value::CreateObject(std::make_shared<NullAccessor>());
  AddMembers(object, kTable, 5, std::make_shared<NullHandler>());
  const auto& props = object->properties();
  ASSERT_EQ(props.size(), 4u);  // kind 7 is skipped
  EXPECT_EQ(props[0].key.ToString(), "alpha");
  EXPECT_TRUE(props[0].value->IsFunction());
  EXPECT_EQ(props[0].value->GetFunctionName().ToString(), "alpha");
  EXPECT_EQ(props[0].attribute, V8_PROPERTY_ATTRIBUTE_READONLY);
  EXPECT_TRUE(props[1].is_accessor);
  EXPECT_EQ(props[1].attribute, V8_PROPERTY_ATTRIBUTE_READONLY);
  EXPECT_TRUE(props[2].is_accessor);
  EXPECT_EQ(props[2].attribute, V8_PROPERTY_ATTRIBUTE_NONE);
  EXPECT_EQ(props[3].key.ToString(), "omega");
}

TEST(BridgeFrameworkTest, ReadOnlyValuesCannotBeReplaced) {
  auto object = CefV8Value::CreateObject(nullptr);
  AddValue(object, CefV8Value::CreateInt(1), "kept");
  EXPECT_FALSE(object->SetValue("kept", CefV8Value::CreateInt(2), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_EQ(object->GetValue("kept")->GetIntValue(), 1);
}

TEST(BridgeFrameworkTest, ErrorObjectHasDescriptionsOnlyWhenGiven) {
  auto keys_of = [](CefRefPtr<CefV8Value> error) {
    std::vector<CefString> keys;
    error->GetKeys(keys);
    std::string joined;
    for (const auto& key : keys) joined += key.ToString() + ",";
    return joined;
  };
  EXPECT_EQ(keys_of(MakeErrorObject("http", 404, "", nullptr)), "code,domain,");
  auto full = MakeErrorObject("http", 500, "full", "local");
  EXPECT_EQ(keys_of(full), "code,domain,fullDescription,localizedDescription,");
  EXPECT_EQ(full->GetValue("code")->GetIntValue(), 500);
  for (const auto& property : full->properties()) {
    EXPECT_EQ(property.attribute, V8_PROPERTY_ATTRIBUTE_READONLY);
  }
}

TEST(BridgeFrameworkTest, OptionReadersTakeConversionsOrDefaults) {
  auto options = CefV8Value::CreateObject(nullptr);
  options->SetValue("width", CefV8Value::CreateString("200"), V8_PROPERTY_ATTRIBUTE_NONE);
  options->SetValue("on", CefV8Value::CreateInt(0), V8_PROPERTY_ATTRIBUTE_NONE);
  options->SetValue("title", CefV8Value::CreateDouble(1.5), V8_PROPERTY_ATTRIBUTE_NONE);
  EXPECT_EQ(GetIntOption(options, "width", 7), 200);
  EXPECT_EQ(GetIntOption(options, "height", 7), 7);
  EXPECT_EQ(GetIntOption(nullptr, "width", 7), 7);
  EXPECT_FALSE(GetBoolOption(options, "on", true));
  EXPECT_TRUE(GetBoolOption(options, "off", true));
  EXPECT_EQ(GetStringOption(options, "title", "x").ToString(), "1.5");
  EXPECT_EQ(GetStringOption(options, "none", nullptr).ToString(), "");
  CefRefPtr<CefV8Value> value;
  EXPECT_TRUE(GetValueOption(options, "on", value));
  EXPECT_FALSE(GetValueOption(CefV8Value::CreateInt(3), "on", value));
}

TEST(BridgeFrameworkTest, TextWrappingSurvivesInvalidUtf8) {
  EXPECT_EQ(ToUtf8(MakeString("caf\xc3\xa9 \xf0\x9f\x98\x80")), "caf\xc3\xa9 \xf0\x9f\x98\x80");
  EXPECT_EQ(ToUtf8(MakeString("\xff\xc3")), "\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(ToUtf8(MakeString(static_cast<const char*>(nullptr))), "");
  EXPECT_EQ(MakeString("\xf0\x9f\x98\x80").length(), 2u);  // one surrogate pair
}

}  // namespace
}  // namespace nimbral
