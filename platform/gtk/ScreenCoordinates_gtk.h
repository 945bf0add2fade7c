#pragma once

#include <gdk/gdk.h>

#include "platform/Screens.h"

namespace nimbral {

// The one place where GDK's root-window coordinates (origin at the top-left
// corner of the root window, y downwards) meet screen coordinates (origin at
// the bottom-left corner of the primary monitor, y upwards). The primary
// monitor need not sit at the root origin: a monitor on its left has negative
// screen x.
class ScreenCoordinates {
 public:
  // Uses the primary monitor of the default display (else its first monitor);
  // without one, the root origin with height 0.
  static ScreenCoordinates ForDefaultDisplay();
  explicit ScreenCoordinates(const GdkRectangle& primary) : primary_(primary) {}

  ScreenRect FromRoot(const GdkRectangle& rect) const;
  GdkRectangle ToRoot(const ScreenRect& rect) const;
  // Points: the root y of a point and its screen y, both ways.
  double ScreenX(double root_x) const { return root_x - primary_.x; }
  double ScreenY(double root_y) const { return primary_.y + primary_.height - root_y; }
  double RootX(double screen_x) const { return screen_x + primary_.x; }
  double RootY(double screen_y) const { return primary_.y + primary_.height - screen_y; }

 private:
  GdkRectangle primary_;
};

// The primary monitor of `display`: the one with the primary flag, else the
// first. Null without monitors.
GdkMonitor* PrimaryMonitor(GdkDisplay* display);

}  // namespace nimbral
