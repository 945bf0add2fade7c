#pragma once

#include <cstddef>
#include <cstdint>

// Every limit of the bridge, declared once for both processes. A value past
// one is refused whole with the matching text (script sees it thrown); nothing
// is cut or sent in part.

namespace nimbral {
namespace wire {

// A message (frame) is at most 16 MB.
constexpr uint32_t kMaxFrameBytes = 16u * 1024u * 1024u;
// A value nests at most this deep. A payload may nest a value one level down
// (the argument array), so decoders accept a little more than encoders send.
constexpr int kMaxValueDepth = 32;
constexpr int kMaxDecodeDepth = kMaxValueDepth + 2;
// Values (each array item, property value and the value itself) per message.
constexpr int kMaxValuesPerMessage = 1 << 16;
constexpr uint32_t kMaxArrayItems = 1u << 20;

extern const char kFrameTooLarge[];  // "bridge limit: a message may be at most 16 MB"
extern const char kValueTooDeep[];   // "bridge limit: a value may nest at most 32 levels"
extern const char kTooManyValues[];  // "bridge limit: a message may carry at most 65536 values"
extern const char kArrayTooLong[];   // "bridge limit: an array may have at most 1048576 items"

// What one message may still carry while values are converted for it, and the
// limit that refused a value, if one did. Both sides spend one while they
// turn their script values into wire values.
struct ValueBudget {
  int values = kMaxValuesPerMessage;
  size_t bytes = kMaxFrameBytes;
  const char* error = nullptr;
};

// Calls between the host and pages nest at most this deep (the host counts
// them; see ScopedCallLevel).
constexpr int kMaxCallDepth = 64;

// What a receiver serves of one peer per turn of its loop, so that a peer
// that writes without pause cannot hold the loop.
constexpr size_t kMaxBytesPerTurn = 1u << 20;
constexpr int kMaxFramesPerTurn = 64;

// A connection that has not presented its token within this time is closed.
constexpr unsigned kGreetingSeconds = 5;

}  // namespace wire
}  // namespace nimbral
