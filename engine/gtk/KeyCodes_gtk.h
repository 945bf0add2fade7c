#pragma once

#include <gdk/gdk.h>

namespace nimbral {

// The virtual key code (0x25 left arrow, 0x70 F1 ... 0x7B F12, letters and
// digits as their upper-case ASCII) of a GDK key value; 0 for keys the host
// has no use for.
int VirtualKeyCodeFromGdk(guint keyval);
// Shift 1, control 2, alt 4, meta (super) 8, keypad 16.
int KeyModifiersFromGdk(guint state, guint keyval);

}  // namespace nimbral
