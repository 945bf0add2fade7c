#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Screens.h"

namespace nimbral {

// What a frame window's native window looks like.
enum class NativeWindowStyle {
  kNormal,     // decorated, resizable
  kFixedSize,  // decorated, not resizable by the user
  kToastHost,  // undecorated, off the taskbar, never focused
};

// The window manager's decorations around the content area, in pixels.
struct FrameExtents {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
};

// Frame ↔ content rectangles in screen coordinates (y upwards).
ScreenRect FrameRectForContentRect(const ScreenRect& content, const FrameExtents& extents);
ScreenRect ContentRectForFrameRect(const ScreenRect& frame, const FrameExtents& extents);

// Told what happens to a native window. Every call arrives on the UI thread.
class NativeWindowDelegate {
 public:
  virtual ~NativeWindowDelegate() = default;
  // The frame moved or changed size (window manager, user or program).
  virtual void OnFrameChanged(bool moved, bool resized) {}
  // The close button (or Close()): answer false to keep the window open.
  virtual bool OnShouldClose() { return true; }
  // The window became the active (key) window, or stopped being it.
  virtual void OnActiveChanged(bool active) {}
  // Minimised, maximised or restored.
  virtual void OnStateChanged() {}
};

// The navigation bar's controls, left to right.
enum class NavControl { kBack, kForward, kReload, kStop, kUrl };

// Told when a navigation-bar control is used.
class NavigationBarDelegate {
 public:
  virtual ~NavigationBarDelegate() = default;
  virtual void OnNavButton(NavControl control) = 0;
  // Enter in the URL field.
  virtual void OnUrlEntered(const std::string& text) = 0;
};

// One top-level window of the desktop, seen through the window system. Its
// content area stacks, top to bottom: an optional menu bar, the navigation
// bar (hidden at first) and the page area, over which an opaque cover (the
// cloak) can be laid. Geometry is in screen coordinates (origin at the
// bottom-left corner of the primary screen, y upwards); a frame includes the
// window manager's decorations. UI thread only.
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  virtual void SetDelegate(NativeWindowDelegate* delegate) = 0;
  virtual void SetTitle(const std::string& title) = 0;

  // Geometry.
  virtual ScreenRect Frame() const = 0;
  virtual FrameExtents Extents() const = 0;
  // Moves and sizes the window so that its frame is `frame`.
  virtual void SetFrame(const ScreenRect& frame) = 0;
  // Moves the frame's bottom-left corner to (x, y), keeping the size.
  virtual void SetFrameOrigin(double x, double y) = 0;
  virtual void SetContentMinSize(double width, double height) = 0;
  virtual void GetContentMinSize(double* width, double* height) const = 0;
  virtual bool IsResizable() const = 0;

  // Animates the frame to `end` over about 200 ms. A running animation is
  // replaced. `on_end` runs once, when the window has reached `end` (also
  // through FinishAnimation).
  virtual void AnimateFrame(const ScreenRect& end, std::function<void()> on_end) = 0;
  // Snaps a running animation to its end frame and ends it.
  virtual void FinishAnimation() = 0;
  virtual bool IsAnimating() const = 0;

  // State.
  virtual void Present() = 0;  // show, raise, activate
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;  // mapped and not minimised
  virtual bool IsActive() const = 0;
  virtual void Minimize() = 0;
  virtual void Deminimize() = 0;
  virtual bool IsMinimized() const = 0;
  virtual void Maximize() = 0;
  virtual void Unmaximize() = 0;
  virtual bool IsMaximized() const = 0;
  virtual void SetUrgent(bool urgent) = 0;
  virtual bool IsUrgent() const = 0;
  // As if its close button had been pressed: the delegate decides.
  virtual void Close() = 0;

  // Whether this window is the topmost window of the desktop at the point
  // (screen coordinates).
  virtual bool IsTopmostAt(double x, double y) const = 0;

  // The page area, in screen coordinates.
  virtual ScreenRect PageRect() const = 0;
  // Height of the strip above the page that is neither frame nor navigation
  // bar (the menu bar); 0 without one.
  virtual double MenuBarHeight() const = 0;

  // Cloak: an opaque cover over the page area; the page stays mapped below
  // it. `on_painted` runs after the cover's first paint.
  virtual void ShowCloak(std::function<void()> on_painted) = 0;
  virtual void HideCloak() = 0;
  // Gives the page keyboard focus.
  virtual void FocusPage() = 0;

  // Navigation bar.
  virtual void SetNavigationBarDelegate(NavigationBarDelegate* delegate) = 0;
  virtual void SetNavigationBarShown(bool shown) = 0;
  virtual bool IsNavigationBarShown() const = 0;
  virtual void SetNavControlEnabled(NavControl control, bool enabled) = 0;
  virtual bool IsNavControlEnabled(NavControl control) const = 0;
  virtual void SetUrlText(const std::string& text) = 0;
  virtual std::string UrlText() const = 0;
  virtual void FocusNavControl(NavControl control) = 0;

  // A modal message box with one "OK" button; returns when it is dismissed.
  virtual void RunAlert(const std::string& title, const std::string& message) = 0;
};

// The desktop's window system.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // The window-system side of the engine's host window `host` (its native
  // handle). nullptr when it cannot be wrapped.
  virtual std::unique_ptr<NativeWindow> WrapHostWindow(std::uintptr_t host,
                                                       NativeWindowStyle style) = 0;
  // The pointer's position in screen coordinates; false when unknown.
  virtual bool PointerPosition(double* x, double* y) const = 0;

  // The process's window system: the one given to SetDefault, else one that
  // wraps nothing. SetDefault does not take ownership.
  static WindowSystem& Default();
  static void SetDefault(WindowSystem* system);
};

// The window system of this platform. Defined by the platform implementation,
// so only the executable links it.
std::unique_ptr<WindowSystem> CreateWindowSystem();

}  // namespace nimbral
