#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/NativeWindow.h"

namespace nimbral {

// A window kept in memory only: it remembers what it is told and reports
// nothing by itself. Stands in where no window system is present (and in
// tests, which drive its delegate by hand). Animations end when
// FinishAnimation is called.
class PlainNativeWindow : public NativeWindow {
 public:
  explicit PlainNativeWindow(NativeWindowStyle style = NativeWindowStyle::kNormal) : style(style) {}

  void SetDelegate(NativeWindowDelegate* new_delegate) override { delegate = new_delegate; }
  void SetTitle(const std::string& new_title) override { title = new_title; }

  ScreenRect Frame() const override { return frame; }
  FrameExtents Extents() const override { return extents; }
  void SetFrame(const ScreenRect& new_frame) override;
  void SetFrameOrigin(double x, double y) override { SetFrame({x, y, frame.width, frame.height}); }
  void SetContentMinSize(double width, double height) override {
    min_width = width;
    min_height = height;
  }
  void GetContentMinSize(double* width, double* height) const override {
    *width = min_width;
    *height = min_height;
  }
  bool IsResizable() const override { return style == NativeWindowStyle::kNormal; }

  void AnimateFrame(const ScreenRect& end, std::function<void()> on_end) override;
  void FinishAnimation() override;
  bool IsAnimating() const override { return animating; }

  void Present() override;
  void Hide() override { visible = false; }
  bool IsVisible() const override { return visible && !minimized; }
  bool IsActive() const override { return active; }
  void Minimize() override { minimized = true; }
  void Deminimize() override { minimized = false; }
  bool IsMinimized() const override { return minimized; }
  void Maximize() override;
  void Unmaximize() override;
  bool IsMaximized() const override { return maximized; }
  void SetUrgent(bool value) override { urgent = value; }
  bool IsUrgent() const override { return urgent; }
  void Close() override;
  bool IsTopmostAt(double x, double y) const override {
    return topmost_everywhere && frame.Contains(x, y);
  }

  ScreenRect PageRect() const override;
  double MenuBarHeight() const override { return menu_bar_height; }
  void ShowCloak(std::function<void()> on_painted) override;
  void HideCloak() override;
  void FocusPage() override { page_focused = true; }

  void SetNavigationBarDelegate(NavigationBarDelegate* delegate) override {
    nav_delegate = delegate;
  }
  void SetNavigationBarShown(bool shown) override { nav_bar_shown = shown; }
  bool IsNavigationBarShown() const override { return nav_bar_shown; }
  void SetNavControlEnabled(NavControl control, bool enabled) override {
    enabled_controls[static_cast<int>(control)] = enabled;
  }
  bool IsNavControlEnabled(NavControl control) const override {
    return enabled_controls[static_cast<int>(control)];
  }
  void SetUrlText(const std::string& text) override { url_text = text; }
  std::string UrlText() const override { return url_text; }
  void FocusNavControl(NavControl control) override {
    focused = control;
    page_focused = false;
  }
  void RunAlert(const std::string& alert_title, const std::string& message) override {
    alerts.push_back(alert_title + "\n" + message);
  }

  // Paints the cloak: runs the painted callback once.
  void PaintCloak();

  NativeWindowStyle style;
  NativeWindowDelegate* delegate = nullptr;
  NavigationBarDelegate* nav_delegate = nullptr;
  std::string title;
  ScreenRect frame{0, 0, 800, 600};
  FrameExtents extents;
  double min_width = 0;
  double min_height = 0;
  bool visible = false;
  bool active = false;
  bool minimized = false;
  bool maximized = false;
  ScreenRect frame_before_maximize;
  bool urgent = false;
  bool topmost_everywhere = true;
  double menu_bar_height = 0;
  bool cloak_shown = false;
  std::function<void()> cloak_painted;
  bool nav_bar_shown = false;
  bool enabled_controls[5] = {true, true, true, true, true};
  std::string url_text;
  NavControl focused = NavControl::kUrl;
  bool page_focused = false;
  std::vector<std::string> alerts;
  bool animating = false;
  ScreenRect animation_end;
  std::function<void()> animation_done;
  int close_requests = 0;
  int presents = 0;
};

}  // namespace nimbral
