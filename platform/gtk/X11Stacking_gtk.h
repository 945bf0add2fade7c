#pragma once

#include <gdk/gdk.h>

namespace nimbral {

// Whether `window` (a toplevel of ours) is the topmost viewable window at the
// root point (x, y). Walks the root window's children from the top of the
// stack down; a window manager's frame counts as the window it holds.
bool IsTopmostX11WindowAt(GdkWindow* window, int x, int y);

}  // namespace nimbral
