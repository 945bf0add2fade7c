#pragma once

#include <memory>

#include "core/HotKeyPort.h"

namespace nimbral {

// Whether this is a Wayland session (XDG_SESSION_TYPE or WAYLAND_DISPLAY):
// there a key grab through XWayland only sees keys while one of its windows
// has the focus.
bool IsWaylandSession();

// Global hot keys through the desktop's GlobalShortcuts portal. Connects
// asynchronously: the port is available until the portal turns out to be
// missing (logged once), and a key is only reported as grabbed once the
// portal has bound it in this session.
std::unique_ptr<HotKeyPort> CreatePortalHotKeyPort();

}  // namespace nimbral
