#pragma once

#include <memory>

#include "core/ReachabilityPort.h"
#include "platform/ReachabilityWatcher.h"

namespace nimbral {

// Threads that resolve watched hosts at once: more than one, so that one
// slow name does not hold up the others.
constexpr size_t kReachabilityLookupThreads = 4;

// The reachability port of this platform: hosts are resolved on look-up
// threads of the port's own (LookupThreads; never the file thread, whose
// other work must not wait for a slow name) and reported with `ui` (the UI
// thread, which must run this platform's main loop). Defined by the platform
// implementation, so only the executable links it.
std::unique_ptr<ReachabilityPort> CreateReachabilityPort(TaskPoster ui);

}  // namespace nimbral
