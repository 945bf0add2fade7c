/*
 * Defines the texts thrown for refused values. Their numbers are written out, so they must change
 * together with the constants in Limits.h.
 */
#include "bridge/protocol/Limits.h"

namespace nimbral {
namespace wire {

const char kFrameTooLarge[] = "bridge limit: a message may be at most 16 MB";
const char kValueTooDeep[] = "bridge limit: a value may nest at most 32 levels";
const char kTooManyValues[] = "bridge limit: a message may carry at most 65536 values";
const char kArrayTooLong[] = "bridge limit: an array may have at most 1048576 items";

}  // namespace wire
}  // namespace nimbral
