#include "platform/gtk/X11Stacking_gtk.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace nimbral {
namespace {

// The child of the root window that holds `window` (itself without a
// reparenting window manager, else the manager's frame).
Window RootChildOf(Display* display, Window window) {
  Window current = window;
  for (int depth = 0; depth < 64; ++depth) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return current;
    current = parent;
  }
  return 0;
}

}  // namespace

bool IsTopmostX11WindowAt(GdkWindow* window, int x, int y) {
  GdkDisplay* gdk_display = gdk_window_get_display(window);
  if (!GDK_IS_X11_DISPLAY(gdk_display)) return false;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
  const Window ours = RootChildOf(display, GDK_WINDOW_XID(window));
  if (!ours) return false;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  gdk_x11_display_error_trap_push(gdk_display);
  bool topmost = false;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    // Bottom to top: the last viewable window containing the point is on top.
    for (int i = static_cast<int>(count) - 1; i >= 0; --i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
      if (attributes.map_state != IsViewable || attributes.c_class == InputOnly) continue;
      if (x < attributes.x || y < attributes.y ||
          x >= attributes.x + attributes.width + 2 * attributes.border_width ||
          y >= attributes.y + attributes.height + 2 * attributes.border_width) {
        continue;
      }
      topmost = children[i] == ours;
      break;
    }
    if (children) XFree(children);
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  return topmost;
}

}  // namespace nimbral
