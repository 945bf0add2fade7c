#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <map>

#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "platform/Screens.h"
#include "platform/gtk/ScreenCoordinates_gtk.h"

namespace nimbral {
namespace {

int MonitorId(GdkMonitor* monitor) {
  if (!GDK_IS_X11_MONITOR(monitor)) return 0;
  return static_cast<int>(gdk_x11_monitor_get_output(monitor));
}

Screen DescribeMonitor(GdkMonitor* monitor, const ScreenCoordinates& coordinates, bool is_primary) {
  GdkRectangle geometry;
  GdkRectangle workarea;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &workarea);
  Screen screen;
  screen.id = MonitorId(monitor);
  screen.is_primary = is_primary;
  screen.frame = coordinates.FromRoot(geometry);
  screen.visible_frame = coordinates.FromRoot(workarea);
  return screen;
}

// GDK's monitors of the default display. Change observers hear of RandR
// changes through the screen's "monitors-changed" signal, connected once the
// first observer arrives (the display is open by then).
class ScreensGtk : public Screens {
 public:
  ~ScreensGtk() override {
    if (screen_ && handler_) g_signal_handler_disconnect(screen_, handler_);
  }

  std::vector<Screen> List() const override {
    std::vector<Screen> screens;
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* primary = PrimaryMonitor(display);
    if (!primary) return screens;
    ScreenCoordinates coordinates = ScreenCoordinates::ForDefaultDisplay();
    screens.push_back(DescribeMonitor(primary, coordinates, true));
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      if (monitor != primary) screens.push_back(DescribeMonitor(monitor, coordinates, false));
    }
    return screens;
  }

  int AddChangeObserver(std::function<void()> on_change) override {
    ConnectOnce();
    const int token = next_token_++;
    observers_[token] = std::move(on_change);
    return token;
  }

  void RemoveChangeObserver(int token) override { observers_.erase(token); }

 private:
  void ConnectOnce() {
    if (handler_) return;
    screen_ = gdk_screen_get_default();
    if (!screen_) return;
    handler_ =
        g_signal_connect(screen_, "monitors-changed", G_CALLBACK(&ScreensGtk::OnChanged), this);
  }

  static void OnChanged(GdkScreen*, gpointer self) {
    NIMBRAL_TRACE(kTraceApp) << "Screens: the screen configuration changed";
    auto* screens = static_cast<ScreensGtk*>(self);
    // Copied: an observer may remove itself or others while it runs.
    std::map<int, std::function<void()>> observers = screens->observers_;
    for (auto& entry : observers) {
      if (screens->observers_.count(entry.first)) entry.second();
    }
  }

  GdkScreen* screen_ = nullptr;
  gulong handler_ = 0;
  int next_token_ = 1;
  std::map<int, std::function<void()>> observers_;
};

}  // namespace

std::unique_ptr<Screens> CreateScreens() { return std::make_unique<ScreensGtk>(); }

}  // namespace nimbral
