#include "engine/gtk/KeyCodes_gtk.h"

#include <gdk/gdkkeysyms.h>

#include "engine/Client.h"

namespace nimbral {

int VirtualKeyCodeFromGdk(guint keyval) {
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return 0x70 + int(keyval - GDK_KEY_F1);
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + int(keyval - GDK_KEY_a);
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return int(keyval);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return int(keyval);
  switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return 0x25;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return 0x26;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return 0x27;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return 0x28;
    case GDK_KEY_BackSpace:
      return 0x08;
    case GDK_KEY_Tab:
      return 0x09;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return 0x0D;
    case GDK_KEY_Escape:
      return 0x1B;
    case GDK_KEY_space:
      return 0x20;
    case GDK_KEY_Delete:
      return 0x2E;
    default:
      return 0;
  }
}

int KeyModifiersFromGdk(guint state, guint keyval) {
  int modifiers = 0;
  if (state & GDK_SHIFT_MASK) modifiers |= kKeyShift;
  if (state & GDK_CONTROL_MASK) modifiers |= kKeyControl;
  if (state & GDK_MOD1_MASK) modifiers |= kKeyAlt;
  if (state & (GDK_SUPER_MASK | GDK_META_MASK)) modifiers |= kKeyMeta;
  if (keyval >= GDK_KEY_KP_Space && keyval <= GDK_KEY_KP_9) modifiers |= kKeyKeypad;
  return modifiers;
}

}  // namespace nimbral
