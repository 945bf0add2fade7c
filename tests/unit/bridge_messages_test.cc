#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bridge/protocol/WireMessages.h"
#include "bridge/protocol/WireValue.h"

namespace nimbral {
namespace wire {
namespace {

// The generated encoders write what the hand-built field lists wrote before,
// byte for byte, so that recorded traffic (the fuzz corpora) still decodes.
TEST(BridgeMessagesTest, EncodersWriteTheDeclaredFields) {
  msg::ContextCreated created;
  created.context_id = 4000000000u;
  created.page_id = (1ull << 53);
  created.is_main = true;
  created.frame_url = "http://h/";
  EXPECT_EQ(EncodeValues(Encode(created)),
            EncodeValues({WireValue::Int(static_cast<int32_t>(4000000000u)),
                          WireValue::Number(9007199254740992.0), WireValue::Bool(true),
                          WireValue::String("http://h/")}));

  msg::Execute execute;
  execute.context_id = 1;
  execute.object_id = 2;
  execute.this_value = WireValue::Reference(WireValue::Type::kHostObject, 3);
  execute.arguments = WireValue::Array({WireValue::Int(7), WireValue::Int(2)});
  EXPECT_EQ(EncodeValues(Encode(execute)),
            EncodeValues({WireValue::Id(1), WireValue::Id(2), WireValue::String(""),
                          WireValue::Reference(WireValue::Type::kHostObject, 3),
                          WireValue::Array({WireValue::Int(7), WireValue::Int(2)})}));
}

TEST(BridgeMessagesTest, DecodersCheckCountAndTypes) {
  const WireValue id = WireValue::Id(1);
  const WireValue text = WireValue::String("a");
  const WireValue yes = WireValue::Bool(true);
  const WireValue array = WireValue::Array({});
  struct Case {
    const char* what;
    MessageType type;
    std::vector<WireValue> fields;
    bool well_formed;
  } cases[] = {
      {"hello", MessageType::kHello, {text}, true},
      {"hello without token", MessageType::kHello, {}, false},
      {"hello with a number", MessageType::kHello, {id}, false},
      {"hello with two fields", MessageType::kHello, {text, text}, false},
      {"context", MessageType::kContextCreated, {id, WireValue::Number(3), yes, text}, true},
      {"page id of a double",
       MessageType::kContextCreated,
       {id, WireValue::Number(2.5), yes, text},
       true},
      {"negative page id",
       MessageType::kContextCreated,
       {id, WireValue::Number(-1), yes, text},
       false},
      {"page id past 2^53",
       MessageType::kContextCreated,
       {id, WireValue::Number(18014398509481984.0), yes, text},
       false},
      {"page id NaN",
       MessageType::kContextCreated,
       {id, WireValue::Number(std::nan("")), yes, text},
       false},
      {"context id of a double",
       MessageType::kContextCreated,
       {WireValue::Number(1.5), WireValue::Number(3), yes, text},
       false},
      {"call", MessageType::kExecute, {id, id, text, WireValue::Null(), array}, true},
      {"call without an argument array", MessageType::kExecute, {id, id, text, id, id}, false},
      {"dialog kinds 0 to 2", MessageType::kRunDialog, {id, WireValue::Int(2), text, text}, true},
      {"dialog kind 3", MessageType::kRunDialog, {id, WireValue::Int(3), text, text}, false},
      {"console page id of any type",
       MessageType::kConsoleMessage,
       {WireValue::Null(), text, text, WireValue::Int(1)},
       true},
      {"console line of a double",
       MessageType::kConsoleMessage,
       {id, text, text, WireValue::Number(1.5)},
       false},
      {"wait notice", MessageType::kAwaitUi, {text, yes}, true},
      {"wait notice of a number", MessageType::kWaitsForUi, {id}, false},
      {"listeners", MessageType::kCallListeners, {id, array, array, WireValue::Int(1)}, true},
      {"listeners without an id array",
       MessageType::kCallListeners,
       {id, text, array, WireValue::Int(1)},
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWellFormed(c.type, c.fields), c.well_formed) << c.what;
  }
}

TEST(BridgeMessagesTest, TableCountsTheDeclaredFields) {
  EXPECT_EQ(FindMessageInfo(static_cast<uint16_t>(MessageType::kHello))->field_count, 1);
  EXPECT_EQ(FindMessageInfo(static_cast<uint16_t>(MessageType::kExecute))->field_count, 5);
  EXPECT_EQ(FindMessageInfo(static_cast<uint16_t>(MessageType::kAwaitUi))->field_count, 2);
  EXPECT_EQ(FindMessageInfo(static_cast<uint16_t>(MessageType::kCount)), nullptr);
}

}  // namespace
}  // namespace wire
}  // namespace nimbral
