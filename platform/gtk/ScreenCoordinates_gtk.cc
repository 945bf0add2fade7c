#include "platform/gtk/ScreenCoordinates_gtk.h"

#include <cmath>

namespace nimbral {

GdkMonitor* PrimaryMonitor(GdkDisplay* display) {
  if (!display) return nullptr;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  if (primary) return primary;
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

ScreenCoordinates ScreenCoordinates::ForDefaultDisplay() {
  GdkRectangle primary = {0, 0, 0, 0};
  if (GdkMonitor* monitor = PrimaryMonitor(gdk_display_get_default())) {
    gdk_monitor_get_geometry(monitor, &primary);
  }
  return ScreenCoordinates(primary);
}

ScreenRect ScreenCoordinates::FromRoot(const GdkRectangle& rect) const {
  ScreenRect result;
  result.x = ScreenX(rect.x);
  result.y = ScreenY(rect.y + rect.height);
  result.width = rect.width;
  result.height = rect.height;
  return result;
}

GdkRectangle ScreenCoordinates::ToRoot(const ScreenRect& rect) const {
  GdkRectangle result;
  result.x = static_cast<int>(std::lround(RootX(rect.x)));
  result.y = static_cast<int>(std::lround(RootY(rect.MaxY())));
  result.width = static_cast<int>(std::lround(rect.width));
  result.height = static_cast<int>(std::lround(rect.height));
  return result;
}

}  // namespace nimbral
