#pragma once

#include <cstdint>
#include <vector>

#include "bridge/protocol/WireValue.h"

namespace nimbral {
namespace wire {

// Every message of the bridge between the host and a web process, declared once.
// Columns: name, sender, whether the sender waits for a reply, payload fields.
// Payload fields are wire values in the order given; ids and flags are integers.
#define NIMBRAL_BRIDGE_MESSAGES(X)                                             \
  /* token (string); the first message of every connection */                  \
  X(Hello, kFromPage, kWithReply, 1)                                           \
  /* context id, page id (double), is main frame (bool), frame URL (string) */ \
  X(ContextCreated, kFromPage, kWithReply, 4)                                  \
  /* context id */                                                             \
  X(ContextReleased, kFromPage, kFireAndForget, 1)                             \
  /* context id, host object id, member name, this value, arguments (array) */ \
  X(Execute, kFromPage, kWithReply, 5)                                         \
  /* context id, host object id, property name */                              \
  X(Get, kFromPage, kWithReply, 3)                                             \
  /* context id, host object id, property name, new value */                   \
  X(Set, kFromPage, kWithReply, 4)                                             \
  /* context id, page function id, this value, arguments (array) */            \
  X(CallFunction, kFromHost, kWithReply, 4)                                    \
  /* context id, property name */                                              \
  X(GlobalHas, kFromHost, kWithReply, 2)                                       \
  /* context id, property name */                                              \
  X(GlobalGet, kFromHost, kWithReply, 2)                                       \
  /* context id, property name, value, read-only (bool) */                     \
  X(GlobalSet, kFromHost, kWithReply, 4)                                       \
  /* context id, page function id: the host dropped one reference to it */     \
  X(ReleaseFunction, kFromHost, kFireAndForget, 2)                             \
  /* context id, host object id: the page no longer holds the object */        \
  X(ReleaseObject, kFromPage, kFireAndForget, 2)                               \
  /* context id, kind (0 alert, 1 confirm, 2 prompt), message, default text */ \
  X(RunDialog, kFromPage, kWithReply, 4)                                       \
  /* context id, page function ids (array), arguments (array), stop mask: */   \
  /* calls them in order until a result has a bit of the mask; the reply is */ \
  /* the integer results (array) of the functions called, 0 for a throw */     \
  X(CallListeners, kFromHost, kWithReply, 4)                                   \
  /* page id (double), message, source URL (strings), line (int) */            \
  X(ConsoleMessage, kFromPage, kFireAndForget, 4)                              \
  /* starts (true) or ends (false) a call of the page's script that waits */   \
  /* for the UI process (window.open): the host stops waiting for it */        \
  X(WaitsForUi, kFromPage, kFireAndForget, 1)                                  \
  /* context id, property name, value, read-only (bool): defines the global */ \
  /* property unless the global has it; the host does not wait for it */       \
  X(GlobalDefine, kFromHost, kFireAndForget, 4)                                \
  /* context id, begins (bool): while the host waits for this page, its */     \
  /* script begins or ends a wait for the UI process (window.open) */          \
  X(AwaitUi, kFromPage, kFireAndForget, 2)

enum Sender : uint8_t { kFromPage, kFromHost };
enum ReplyMode : uint8_t { kWithReply, kFireAndForget };

enum class MessageType : uint16_t {
#define NIMBRAL_WIRE_ENUM(name, sender, mode, fields) k##name,
  NIMBRAL_BRIDGE_MESSAGES(NIMBRAL_WIRE_ENUM)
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

}  // namespace wire
}  // namespace nimbral
