#pragma once

#include <memory>

#include "core/HotKeyPort.h"

namespace nimbral {

// The global key grabs of this desktop: X11 key grabs on the root window, or
// the desktop portal's global shortcuts in a Wayland session.
// Needs the toolkit's display; on a display that is not X11 the port is not
// available. Defined by the platform implementation, so only the executable
// links it.
std::unique_ptr<HotKeyPort> CreateHotKeyPort();

}  // namespace nimbral
