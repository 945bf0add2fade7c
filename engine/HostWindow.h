#pragma once

#include <functional>
#include <string>

#include "engine/Browser.h"

namespace nimbral {

struct HostWindowOptions {
  int width = 1024;
  int height = 768;
  std::string title;
  // A toast window: no decorations, never focused, above other windows, out
  // of the taskbar, shown only while it has a size (SetToastSize).
  bool is_toast = false;
};

// A native top-level window that hosts one browser. Created hidden. Runs on
// the UI thread. The window system owns it: it lives until it is closed.
class HostWindow {
 public:
  virtual ~HostWindow() = default;
  // The parent to pass in WindowInfo when creating the browser.
  virtual WindowHandle GetHandle() const = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string GetTitle() const = 0;
  // Shows the window, raises it and gives it the keyboard focus.
  virtual void Show() = 0;
  virtual bool IsVisible() const = 0;
  // Shows the window with a native stand-in (the application's icon and a
  // spinner) in place of the page, until the next Show. Does nothing when
  // the window is already visible.
  virtual void ShowPlaceholder() { Show(); }
  // True while the stand-in is there instead of the page.
  virtual bool IsShowingPlaceholder() const { return false; }
  // Closes the window; its browser closes with it.
  virtual void Close() = 0;
  // Brings the window to the front for a notification click; the token is
  // the notification server's activation token (may be empty).
  virtual void Activate(const std::string& activation_token) { Show(); }
  // Toast windows: the size the toasts need, with the bottom-right corner at
  // the bottom-right of the primary monitor's work area; 0 x 0 hides it.
  virtual void SetToastSize(int width, int height) {}
  // Called once, when the window has been closed (by Close or by the user).
  virtual void SetClosedCallback(std::function<void()> on_closed) = 0;
};

}  // namespace nimbral
