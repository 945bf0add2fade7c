#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bridge/protocol/WireValue.h"

namespace nimbral {
namespace wire {

// Every message of the bridge between the host and a web process, declared once
// with its sender, whether the sender waits for a reply, and each field with its
// type. The message types, the structs, their encoders and decoders, the
// description table and the dispatch of each side are generated from it.
//
// Field types (see the codecs in namespace `field` below):
//   Id          a connection-local id (context, object, function): int32 on the wire
//   Int         int32
//   Bool        true or false
//   PageId      the engine's page id: a whole number a double holds exactly (to 2^53)
//   DialogKind  0 alert, 1 confirm, 2 prompt (int32)
//   String      WTF-8 text (see WireText.h)
//   Array       an array of values of any type
//   Value       any value
#define NIMBRAL_BRIDGE_MESSAGES(MESSAGE, FIELD, END)                             \
  /* the first message of every connection */                                    \
  MESSAGE(Hello, kFromPage, kWithReply)                                          \
  FIELD(String, token)                                                           \
  END()                                                                          \
  MESSAGE(ContextCreated, kFromPage, kWithReply)                                 \
  FIELD(Id, context_id)                                                          \
  FIELD(PageId, page_id)                                                         \
  FIELD(Bool, is_main)                                                           \
  FIELD(String, frame_url)                                                       \
  END()                                                                          \
  MESSAGE(ContextReleased, kFromPage, kFireAndForget)                            \
  FIELD(Id, context_id)                                                          \
  END()                                                                          \
  /* a call of a host function; member name: always empty (the function */       \
  /* knows its name), this value: the host object or undefined */                \
  MESSAGE(Execute, kFromPage, kWithReply)                                        \
  FIELD(Id, context_id)                                                          \
  FIELD(Id, object_id)                                                           \
  FIELD(String, member_name)                                                     \
  FIELD(Value, this_value)                                                       \
  FIELD(Array, arguments)                                                        \
  END()                                                                          \
  MESSAGE(Get, kFromPage, kWithReply)                                            \
  FIELD(Id, context_id)                                                          \
  FIELD(Id, object_id)                                                           \
  FIELD(String, property_name)                                                   \
  END()                                                                          \
  MESSAGE(Set, kFromPage, kWithReply)                                            \
  FIELD(Id, context_id)                                                          \
  FIELD(Id, object_id)                                                           \
  FIELD(String, property_name)                                                   \
  FIELD(Value, value)                                                            \
  END()                                                                          \
  MESSAGE(CallFunction, kFromHost, kWithReply)                                   \
  FIELD(Id, context_id)                                                          \
  FIELD(Id, function_id)                                                         \
  FIELD(Value, this_value)                                                       \
  FIELD(Array, arguments)                                                        \
  END()                                                                          \
  MESSAGE(GlobalHas, kFromHost, kWithReply)                                      \
  FIELD(Id, context_id)                                                          \
  FIELD(String, property_name)                                                   \
  END()                                                                          \
  MESSAGE(GlobalGet, kFromHost, kWithReply)                                      \
  FIELD(Id, context_id)                                                          \
  FIELD(String, property_name)                                                   \
  END()                                                                          \
  MESSAGE(GlobalSet, kFromHost, kWithReply)                                      \
  FIELD(Id, context_id)                                                          \
  FIELD(String, property_name)                                                   \
  FIELD(Value, value)                                                            \
  FIELD(Bool, read_only)                                                         \
  END()                                                                          \
  /* the host dropped one reference to a page function */                        \
  MESSAGE(ReleaseFunction, kFromHost, kFireAndForget)                            \
  FIELD(Id, context_id)                                                          \
  FIELD(Id, function_id)                                                         \
  END()                                                                          \
  /* the page no longer holds a host object */                                   \
  MESSAGE(ReleaseObject, kFromPage, kFireAndForget)                              \
  FIELD(Id, context_id)                                                          \
  FIELD(Id, object_id)                                                           \
  END()                                                                          \
  MESSAGE(RunDialog, kFromPage, kWithReply)                                      \
  FIELD(Id, context_id)                                                          \
  FIELD(DialogKind, kind)                                                        \
  FIELD(String, message)                                                         \
  FIELD(String, default_text)                                                    \
  END()                                                                          \
  /* calls the functions in order until a result has a bit of the mask; the */   \
  /* reply is the integer results (array) of the functions called, 0 for a */    \
  /* throw */                                                                    \
  MESSAGE(CallListeners, kFromHost, kWithReply)                                  \
  FIELD(Id, context_id)                                                          \
  FIELD(Array, function_ids)                                                     \
  FIELD(Array, arguments)                                                        \
  FIELD(Int, stop_mask)                                                          \
  END()                                                                          \
  /* page id: a number, which the host does not read */                          \
  MESSAGE(ConsoleMessage, kFromPage, kFireAndForget)                             \
  FIELD(Value, page_id)                                                          \
  FIELD(String, message)                                                         \
  FIELD(String, source_url)                                                      \
  FIELD(Int, line)                                                               \
  END()                                                                          \
  /* starts (true) or ends (false) a call of the page's script that waits for */ \
  /* the UI process (window.open): the host stops waiting for it */              \
  MESSAGE(WaitsForUi, kFromPage, kFireAndForget)                                 \
  FIELD(Bool, waits)                                                             \
  END()                                                                          \
  /* defines the global property unless the global has it; the host does not */  \
  /* wait for it */                                                              \
  MESSAGE(GlobalDefine, kFromHost, kFireAndForget)                               \
  FIELD(Id, context_id)                                                          \
  FIELD(String, property_name)                                                   \
  FIELD(Value, value)                                                            \
  FIELD(Bool, read_only)                                                         \
  END()                                                                          \
  /* while the host waits for this page, its script begins or ends a wait for */ \
  /* the UI process (window.open); context id: an id, which the host does not */ \
  /* read */                                                                     \
  MESSAGE(AwaitUi, kFromPage, kFireAndForget)                                    \
  FIELD(Value, context_id)                                                       \
  FIELD(Bool, begins)                                                            \
  END()

enum Sender : uint8_t { kFromPage, kFromHost };
enum ReplyMode : uint8_t { kWithReply, kFireAndForget };

#define NIMBRAL_WIRE_NOTHING(...)

enum class MessageType : uint16_t {
#define NIMBRAL_WIRE_ENUM(name, sender, mode) k##name,
  NIMBRAL_BRIDGE_MESSAGES(NIMBRAL_WIRE_ENUM, NIMBRAL_WIRE_NOTHING, NIMBRAL_WIRE_NOTHING)
#undef NIMBRAL_WIRE_ENUM
      kCount
};

struct MessageInfo {
  const char* name;
  Sender sender;
  ReplyMode mode;
  int field_count;
};

// Description of a message type, or nullptr for a number that names none.
const MessageInfo* FindMessageInfo(uint16_t type);

// Outcome carried as the first field of every reply.
enum class ReplyStatus : int32_t {
  kOk = 0,          // second field: the result value
  kException = 1,   // second field: the exception text
  kNotHandled = 2,  // the member is not served by that object
  kGone = 3,        // the context, object or function no longer exists
};

// Fills `reply` with the two fields of a reply: status and value.
void SetReply(std::vector<WireValue>* reply, ReplyStatus status, WireValue value);

// The field codecs: the C++ type of a field, how it is read (false when the
// value is not of the field's type; the value may be moved from) and written.
namespace field {

struct Id {
  using Type = uint32_t;
  static bool Read(WireValue& value, Type* out);
  static WireValue Write(Type value) { return WireValue::Id(value); }
};
struct Int {
  using Type = int32_t;
  static bool Read(WireValue& value, Type* out);
  static WireValue Write(Type value) { return WireValue::Int(value); }
};
struct Bool {
  using Type = bool;
  static bool Read(WireValue& value, Type* out);
  static WireValue Write(Type value) { return WireValue::Bool(value); }
};
struct PageId {
  using Type = uint64_t;
  static bool Read(WireValue& value, Type* out);
  static WireValue Write(Type value) { return WireValue::Number(static_cast<double>(value)); }
};
struct DialogKind {
  using Type = int32_t;
  static bool Read(WireValue& value, Type* out);
  static WireValue Write(Type value) { return WireValue::Int(value); }
};
struct String {
  using Type = std::string;
  static bool Read(WireValue& value, Type* out);
  static WireValue Write(Type value) { return WireValue::String(std::move(value)); }
};
// Kept as the array value itself: a receiver may hand the whole array on.
struct Array {
  using Type = WireValue;
  static bool Read(WireValue& value, Type* out);
  static WireValue Write(Type value) { return value; }
};
struct Value {
  using Type = WireValue;
  static bool Read(WireValue& value, Type* out);
  static WireValue Write(Type value) { return value; }
};

}  // namespace field

// One struct per message, named after it (msg::Hello, msg::Execute, ...), with
// its fields in declaration order.
namespace msg {
#define NIMBRAL_WIRE_STRUCT_BEGIN(name, sender, mode) \
  struct name {                                       \
    static constexpr MessageType kType = MessageType::k##name;
#define NIMBRAL_WIRE_STRUCT_FIELD(type, field_name) field::type::Type field_name{};
#define NIMBRAL_WIRE_STRUCT_END() \
  }                               \
  ;
NIMBRAL_BRIDGE_MESSAGES(NIMBRAL_WIRE_STRUCT_BEGIN, NIMBRAL_WIRE_STRUCT_FIELD,
                        NIMBRAL_WIRE_STRUCT_END)
#undef NIMBRAL_WIRE_STRUCT_BEGIN
#undef NIMBRAL_WIRE_STRUCT_FIELD
#undef NIMBRAL_WIRE_STRUCT_END
}  // namespace msg

// Encoders: the fields of a message, in order, moved out of the struct.
#define NIMBRAL_WIRE_ENCODE_BEGIN(name, sender, mode)       \
  inline std::vector<WireValue> Encode(msg::name message) { \
    std::vector<WireValue> fields;                          \
    fields.reserve(4);
#define NIMBRAL_WIRE_ENCODE_FIELD(type, field_name) \
  fields.push_back(field::type::Write(std::move(message.field_name)));
#define NIMBRAL_WIRE_ENCODE_END() \
  return fields;                  \
  }
NIMBRAL_BRIDGE_MESSAGES(NIMBRAL_WIRE_ENCODE_BEGIN, NIMBRAL_WIRE_ENCODE_FIELD,
                        NIMBRAL_WIRE_ENCODE_END)
#undef NIMBRAL_WIRE_ENCODE_BEGIN
#undef NIMBRAL_WIRE_ENCODE_FIELD
#undef NIMBRAL_WIRE_ENCODE_END

// Decoders: false unless `fields` are exactly the message's fields, each of its
// type. Values are moved out of `fields`.
#define NIMBRAL_WIRE_DECODE_BEGIN(name, sender, mode)                      \
  inline bool Decode(std::vector<WireValue>& fields, msg::name* message) { \
    size_t at = 0;
#define NIMBRAL_WIRE_DECODE_FIELD(type, field_name)                                    \
  if (at >= fields.size() || !field::type::Read(fields[at++], &message->field_name)) { \
    return false;                                                                      \
  }
#define NIMBRAL_WIRE_DECODE_END() \
  return at == fields.size();     \
  }
NIMBRAL_BRIDGE_MESSAGES(NIMBRAL_WIRE_DECODE_BEGIN, NIMBRAL_WIRE_DECODE_FIELD,
                        NIMBRAL_WIRE_DECODE_END)
#undef NIMBRAL_WIRE_DECODE_BEGIN
#undef NIMBRAL_WIRE_DECODE_FIELD
#undef NIMBRAL_WIRE_DECODE_END

// Whether `fields` decode as a message of `type` (for tests and fuzzers).
bool IsWellFormed(MessageType type, std::vector<WireValue> fields);

// The two sides' request handlers: one method per message the other side
// sends, with the decoded message (and the reply to fill, for a message with
// a reply). A request whose fields do not decode goes to OnMalformed instead,
// which is the one place a side decides what a malformed message costs.
#define NIMBRAL_WIRE_SENT_BY_PAGE_kFromPage(...) __VA_ARGS__
#define NIMBRAL_WIRE_SENT_BY_PAGE_kFromHost(...)
#define NIMBRAL_WIRE_SENT_BY_HOST_kFromPage(...)
#define NIMBRAL_WIRE_SENT_BY_HOST_kFromHost(...) __VA_ARGS__
#define NIMBRAL_WIRE_REPLY_PARAM_kWithReply , std::vector<WireValue>* reply
#define NIMBRAL_WIRE_REPLY_PARAM_kFireAndForget
#define NIMBRAL_WIRE_REPLY_ARG_kWithReply , reply
#define NIMBRAL_WIRE_REPLY_ARG_kFireAndForget
#define NIMBRAL_WIRE_HANDLER(name, mode) \
  virtual void On##name(msg::name& message NIMBRAL_WIRE_REPLY_PARAM_##mode) = 0;

// What the host serves: the messages pages send.
class HostRequests {
 public:
  virtual ~HostRequests() = default;
  virtual void OnMalformed(MessageType type) = 0;
#define NIMBRAL_WIRE_HOST_HANDLER(name, sender, mode) \
  NIMBRAL_WIRE_SENT_BY_PAGE_##sender(NIMBRAL_WIRE_HANDLER(name, mode))
  NIMBRAL_BRIDGE_MESSAGES(NIMBRAL_WIRE_HOST_HANDLER, NIMBRAL_WIRE_NOTHING, NIMBRAL_WIRE_NOTHING)
#undef NIMBRAL_WIRE_HOST_HANDLER
};

// What a web process serves: the messages the host sends.
class PageRequests {
 public:
  virtual ~PageRequests() = default;
  virtual void OnMalformed(MessageType type) = 0;
#define NIMBRAL_WIRE_PAGE_HANDLER(name, sender, mode) \
  NIMBRAL_WIRE_SENT_BY_HOST_##sender(NIMBRAL_WIRE_HANDLER(name, mode))
  NIMBRAL_BRIDGE_MESSAGES(NIMBRAL_WIRE_PAGE_HANDLER, NIMBRAL_WIRE_NOTHING, NIMBRAL_WIRE_NOTHING)
#undef NIMBRAL_WIRE_PAGE_HANDLER
};

// Decodes a request and hands it to its handler (or to OnMalformed). `reply`
// is filled by handlers of messages with a reply.
void Dispatch(MessageType type, std::vector<WireValue>& fields, HostRequests* requests,
              std::vector<WireValue>* reply);
void Dispatch(MessageType type, std::vector<WireValue>& fields, PageRequests* requests,
              std::vector<WireValue>* reply);

}  // namespace wire
}  // namespace nimbral
