#pragma once

#include <cstdint>

namespace nimbral {

// Milliseconds since the process started (its static initialisation, which
// runs before main).
int64_t MillisecondsSinceLaunch();

}  // namespace nimbral
