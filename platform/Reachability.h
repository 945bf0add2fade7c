#pragma once

#include <memory>

#include "core/ReachabilityPort.h"
#include "platform/ReachabilityWatcher.h"

namespace nimbral {

// The reachability port of this platform: hosts are evaluated with
// `blocking` (a worker thread) and reported with `ui` (the UI thread, which
// must run this platform's main loop). Defined by the platform
// implementation, so only the executable links it.
std::unique_ptr<ReachabilityPort> CreateReachabilityPort(TaskPoster blocking, TaskPoster ui);

}  // namespace nimbral
