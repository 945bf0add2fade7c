#include "core/LaunchClock.h"

#include <chrono>

namespace nimbral {
namespace {

const std::chrono::steady_clock::time_point kLaunchTime = std::chrono::steady_clock::now();

}  // namespace

int64_t MillisecondsSinceLaunch() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               kLaunchTime)
      .count();
}

}  // namespace nimbral
