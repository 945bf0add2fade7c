#include <gtk/gtk.h>

#include "platform/NativeWindow.h"
#include "platform/gtk/NativeWindow_gtk.h"
#include "platform/gtk/ScreenCoordinates_gtk.h"

namespace nimbral {
namespace {

class WindowSystemGtk : public WindowSystem {
 public:
  std::unique_ptr<NativeWindow> WrapHostWindow(std::uintptr_t host,
                                               NativeWindowStyle style) override {
    if (!host) return nullptr;
    auto* widget = reinterpret_cast<GtkWidget*>(host);
    if (!GTK_IS_WINDOW(widget)) return nullptr;
    return std::make_unique<NativeWindowGtk>(GTK_WINDOW(widget), style);
  }

  bool PointerPosition(double* x, double* y) const override {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    int root_x = 0;
    int root_y = 0;
    gdk_device_get_position(pointer, nullptr, &root_x, &root_y);
    const ScreenCoordinates coordinates = ScreenCoordinates::ForDefaultDisplay();
    *x = coordinates.ScreenX(root_x);
    *y = coordinates.ScreenY(root_y);
    return true;
  }
};

}  // namespace

std::unique_ptr<WindowSystem> CreateWindowSystem() { return std::make_unique<WindowSystemGtk>(); }

}  // namespace nimbral
