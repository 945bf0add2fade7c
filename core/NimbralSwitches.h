#pragma once

#include <cstdint>

#include "core/Log.h"

namespace nimbral {

// Categories of host messages; each host message belongs to exactly one.
enum TraceKey : int {
  kTraceApp = 0,           // "-app-"
  kTraceAppDomain = 1,     // "-appdomain-"
  kTraceMessage = 2,       // "-message-"
  kTraceResourceLoad = 3,  // "-resourceload-"
  kTraceToaster = 4,       // "-toaster-"
  kTraceWm = 5,            // "-wm-"
  kTraceXml = 6,           // "-xml-"
};

// Name of the environment variable holding trace-key text.
extern const char kTraceKeysVariable[];

// False when the minimum log level is above INFO; otherwise computes the trace
// flags once (from the environment variable and the value of switch "logging")
// and answers whether `key` is on.
bool IsTraceKeyEnabled(int key);

// The trace-flag word as computed from `text` (tokens searched as substrings).
uint32_t TraceFlagsFromText(const char* text);

// Forgets the computed flags so that the next query recomputes them.
void ResetTraceKeysForTesting();

}  // namespace nimbral

// Host log statement: INFO, written only when its trace key is on.
#define NIMBRAL_TRACE(key)                                                                 \
  if (nimbral::GetMinLogLevel() > nimbral::kLogInfo || !nimbral::IsTraceKeyEnabled(key)) { \
  } else                                                                                   \
    nimbral::LogMessage(__FILE__, __LINE__, nimbral::kLogInfo).stream()
