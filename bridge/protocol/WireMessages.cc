/*
 * Builds the runtime side of the message list in WireMessages.h: a table describing each message
 * type, the field codecs, and one Dispatch per side. A request goes from Dispatch, which switches
 * on its type, through the generated Decode, which calls each field's Read in declaration order,
 * to the matching On handler of the receiving side or to OnMalformed. The table and the
 * MessageType enum are expanded from the same list, so entry n describes type n.
 */
#include "bridge/protocol/WireMessages.h"

#include <cstddef>
#include <utility>

namespace nimbral {
namespace wire {
namespace {

// Each message expands to one brace initializer: BEGIN opens it with name, sender, mode and a
// field count of 0, each FIELD appends +1, and END closes it, so ContextCreated with four fields
// gets 0+1+1+1+1 = 4.
#define NIMBRAL_WIRE_INFO_BEGIN(name, sender, mode) \
  {                                                 \
#name, sender, mode, 0
#define NIMBRAL_WIRE_INFO_FIELD(type, field_name) +1
#define NIMBRAL_WIRE_INFO_END() \
  }                             \
  ,
const MessageInfo kMessages[] = {NIMBRAL_BRIDGE_MESSAGES(
    NIMBRAL_WIRE_INFO_BEGIN, NIMBRAL_WIRE_INFO_FIELD, NIMBRAL_WIRE_INFO_END)};
#undef NIMBRAL_WIRE_INFO_BEGIN
#undef NIMBRAL_WIRE_INFO_FIELD
#undef NIMBRAL_WIRE_INFO_END

static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == static_cast<size_t>(MessageType::kCount),
              "one description per message type");

}  // namespace

const MessageInfo* FindMessageInfo(uint16_t type) {
  // Numbers from the wire are checked against kCount before indexing, so 0 yields Hello's
  // description and kCount or more yields nullptr.
  if (type >= static_cast<uint16_t>(MessageType::kCount)) return nullptr;
  return &kMessages[type];
}

void SetReply(std::vector<WireValue>* reply, ReplyStatus status, WireValue value) {
  // Earlier content is discarded, so a reply always has exactly two fields, status first.
  reply->clear();
  reply->push_back(WireValue::Int(static_cast<int32_t>(status)));
  reply->push_back(std::move(value));
}

namespace field {

bool Id::Read(WireValue& value, Type* out) {
  if (!value.is_id()) return false;
  *out = value.as_id();
  return true;
}

bool Int::Read(WireValue& value, Type* out) {
  if (value.type != WireValue::Type::kInt) return false;
  *out = value.int_value;
  return true;
}

bool Bool::Read(WireValue& value, Type* out) {
  if (!value.is_bool()) return false;
  *out = value.bool_value();
  return true;
}

bool PageId::Read(WireValue& value, Type* out) {
  // NaN fails both comparisons and is refused, as are negatives; the upper bound 2^53 keeps every
  // accepted whole number exact in a double.
  double number = value.number();
  if (!value.is_number() || !(number >= 0 && number <= 9007199254740992.0)) return false;
  *out = static_cast<Type>(number);
  return true;
}

bool DialogKind::Read(WireValue& value, Type* out) {
  // Only an int of 0, 1 or 2 is accepted.
  if (value.type != WireValue::Type::kInt || value.int_value < 0 || value.int_value > 2) {
    return false;
  }
  *out = value.int_value;
  return true;
}

bool String::Read(WireValue& value, Type* out) {
  if (value.type != WireValue::Type::kString) return false;
  *out = std::move(value.text);
  return true;
}

bool Array::Read(WireValue& value, Type* out) {
  if (value.type != WireValue::Type::kArray) return false;
  *out = std::move(value);
  return true;
}

// Never fails: a Value field takes any value, whatever its type.
bool Value::Read(WireValue& value, Type* out) {
  *out = std::move(value);
  return true;
}

}  // namespace field

// `fields` is taken by value because Decode moves values out of it; the caller's vector stays
// intact.
bool IsWellFormed(MessageType type, std::vector<WireValue> fields) {
  switch (type) {
#define NIMBRAL_WIRE_CHECK(name, sender, mode) \
  case MessageType::k##name: {                 \
    msg::name message;                         \
    return Decode(fields, &message);           \
  }
    NIMBRAL_BRIDGE_MESSAGES(NIMBRAL_WIRE_CHECK, NIMBRAL_WIRE_NOTHING, NIMBRAL_WIRE_NOTHING)
#undef NIMBRAL_WIRE_CHECK
    default:
      return false;
  }
}

// A case decodes into a fresh struct and passes it on, adding the reply argument only for
// kWithReply messages; a failed decode goes to OnMalformed and the handler is not called.
#define NIMBRAL_WIRE_DISPATCH_CASE(name, mode)                         \
  case MessageType::k##name: {                                         \
    msg::name message;                                                 \
    if (!Decode(fields, &message)) return requests->OnMalformed(type); \
    return requests->On##name(message NIMBRAL_WIRE_REPLY_ARG_##mode);  \
  }

// One Dispatch per side: the cases of the messages the other side sends.
#define NIMBRAL_WIRE_DEFINE_DISPATCH(Requests, CASE)                                  \
  void Dispatch(MessageType type, std::vector<WireValue>& fields, Requests* requests, \
                std::vector<WireValue>* reply) {                                      \
    switch (type) {                                                                   \
      NIMBRAL_BRIDGE_MESSAGES(CASE, NIMBRAL_WIRE_NOTHING, NIMBRAL_WIRE_NOTHING)       \
      default:                                                                        \
        return requests->OnMalformed(type);                                           \
    }                                                                                 \
  }
// Messages the host sends expand to nothing here, so a host that receives one falls to the default
// case and OnMalformed, as does a number outside the enum; the page side mirrors this.
#define NIMBRAL_WIRE_HOST_CASE(name, sender, mode) \
  NIMBRAL_WIRE_SENT_BY_PAGE_##sender(NIMBRAL_WIRE_DISPATCH_CASE(name, mode))
#define NIMBRAL_WIRE_PAGE_CASE(name, sender, mode) \
  NIMBRAL_WIRE_SENT_BY_HOST_##sender(NIMBRAL_WIRE_DISPATCH_CASE(name, mode))
NIMBRAL_WIRE_DEFINE_DISPATCH(HostRequests, NIMBRAL_WIRE_HOST_CASE)
NIMBRAL_WIRE_DEFINE_DISPATCH(PageRequests, NIMBRAL_WIRE_PAGE_CASE)
#undef NIMBRAL_WIRE_HOST_CASE
#undef NIMBRAL_WIRE_PAGE_CASE
#undef NIMBRAL_WIRE_DEFINE_DISPATCH
#undef NIMBRAL_WIRE_DISPATCH_CASE

}  // namespace wire
}  // namespace nimbral
