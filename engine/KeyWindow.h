#pragma once

#include "engine/Browser.h"

namespace nimbral {

// The handle of the host window that has the keyboard focus (the key
// window), or kNullWindowHandle when none of ours has it. Defined by the
// engine implementation, so only the executable links it.
WindowHandle GetKeyWindowHandle();

}  // namespace nimbral
