#pragma once

#include <functional>
#include <memory>
#include <string>

#include "api/WindowFrame.h"
#include "engine/Browser.h"
#include "engine/Client.h"
#include "engine/HostWindow.h"
#include "platform/NativeWindow.h"

namespace nimbral {

class WindowObjectImpl;

// What a new frame window is made from.
struct BrowserFrameCreateInfo {
  int type = 1;  // WindowType
  // Present only for windows a page opens: the features it asked for.
  const PopupFeatures* popup_features = nullptr;
};

// The native window that hosts one browser: its geometry in web and screen
// coordinates, the navigation bar, the window object and the window
// delegate's callbacks. Owned by its window registry, which drops it when the
// native window closes; a method that may run page script keeps the window
// alive until it returns, since the script may close it. UI thread only.
class BrowserFrameWindow : public WindowFrame,
                           public NativeWindowDelegate,
                           public NavigationBarDelegate,
                           public std::enable_shared_from_this<BrowserFrameWindow> {
 public:
  // `host` is the engine's window (owned by the window system); `native` is
  // the window system's view of it.
  BrowserFrameWindow(HostWindow* host, std::unique_ptr<NativeWindow> native, int type);
  // A window kept in memory only (no window system): for tests.
  BrowserFrameWindow(HostWindow* host, int type);
  ~BrowserFrameWindow() override;
  BrowserFrameWindow(const BrowserFrameWindow&) = delete;
  BrowserFrameWindow& operator=(const BrowserFrameWindow&) = delete;

  // Places a new window as its type and popup features ask and shows it when
  // `show` is true.
  void Initialize(const BrowserFrameCreateInfo& info, bool show);

  int browser_window_type() const { return browser_window_type_; }
  WindowHandle handle() const { return handle_; }

  // setCefBrowser: / cefBrowser.
  void SetBrowser(std::shared_ptr<Browser> browser);
  const std::shared_ptr<Browser>& browser() const { return browser_; }
  // The window object, created on first use and kept.
  std::shared_ptr<WindowObjectImpl> window_object();
  bool has_window_object() const { return window_object_ != nullptr; }
  void set_window_object(std::shared_ptr<WindowObjectImpl> window_object);
  int registration_state() const { return window_registration_state_; }

  // The main window's close button asks the application to terminate.
  void set_is_main_window(bool is_main) { is_main_window_ = is_main; }
  bool is_main_window() const { return is_main_window_; }
  // Told when the window becomes active (key) or stops being it.
  void set_activation_observer(std::function<void(BrowserFrameWindow*, bool)> observer) {
    activation_observer_ = std::move(observer);
  }

  void SetTitle(const std::string& title);
  // Makes the window visible, key and frontmost, with its page.
  void Show();
  bool IsVisible() const { return native_->IsVisible(); }
  // Before the first Show: makes the window visible with a native stand-in
  // for the page, which the next Show replaces. Later calls do nothing.
  void ShowPlaceholder();
  bool IsShowingPlaceholder() const { return host_ && host_->IsShowingPlaceholder(); }
  // Brings the window to the front and gives it the focus.
  void Present() { native_->Present(); }
  // True once Show has run (the page has been shown at least once).
  bool has_shown_page() const { return has_shown_page_; }
  // Closes the window now (no should-close question). Safe to call again
  // from inside its own close callback.
  void Close();
  // windowWillClose: fires the close callback, once.
  void WillClose();
  // The native window has gone: the window object is unbound, the window
  // leaves the application's list and nothing touches the native window
  // again. The object itself lives on while a call on the stack holds it.
  void OnHostClosed();
  bool host_closed() const { return host_ == nullptr; }

  // Commands: the menu command `tag` (window callbacks first, then the
  // window's own edit actions).
  void HandleMenuActionForTag(int tag);
  void Alert(const std::string& title, const std::string& message);
  void NotifyConsoleMessage(const std::string& console_log_path);
  void NotifyDownloadComplete(const std::string& file_name);
  void NotifyDownloadError(const std::string& file_name);

  // Navigation bar.
  bool HasNavBar() const { return true; }
  bool IsNavBarHidden() const { return nav_bar_hidden_; }
  void SetNavBarHidden(bool hide);
  void OnNavBarAnimationComplete(bool hide);
  void OnNavBarStateChange(int flags);
  void OnLoadingStateChange(bool loading);
  void HandleTakeFocus(bool next);
  void SetURL(const std::string& url);
  void GoBack();
  void GoForward();
  void Reload();
  void StopLoading();
  void TakeURLStringValue(const std::string& text);
  // Whether `url` is the load the person just asked for in the URL field (and
  // forgets that load): only such an address joins the allow list, not one a
  // page's script navigates to.
  bool TakeTypedNavigation(const std::string& url);

  // WindowFrame.
  NativeWindow& native() override { return *native_; }
  const NativeWindow& native() const override { return *native_; }
  int FlipY(int y) const override;
  FramePoint Position() const override;
  void PinToScreenWithId(int id) override;
  ScreenRect ConstrainFrame(const ScreenRect& frame) const override;
  void ResizeBy(int dw, int dh, bool animate) override;
  ScreenRect AdjustBrowserRectToContentViewRect(const ScreenRect& rect) const override;
  void ApplyFrame(const ScreenRect& frame, bool animate) override;
  FramePoint ConvertWebToScreen(double x, double y) const override;
  ScreenRect VisibleWebFrame() const override;
  void SetContentMinSize(double width, double height) override;
  void SetStandardSize(double width, double height) override {
    standard_width_ = width;
    standard_height_ = height;
  }
  void HideBrowser(bool hide) override;
  void PerformClose() override;

  double standard_width() const { return standard_width_; }
  double standard_height() const { return standard_height_; }

  // NativeWindowDelegate: the window delegate's side.
  void OnFrameChanged(bool moved, bool resized) override;
  bool OnShouldClose() override;
  void OnActiveChanged(bool active) override;
  void OnStateChanged() override;

  // NavigationBarDelegate.
  void OnNavButton(NavControl control) override;
  void OnUrlEntered(const std::string& text) override;
  // Brings the window forward for a notification click.
  void Activate(const std::string& activation_token);
  // The notification window (type 2): the size of the toasts it shows.
  // Its bottom-right corner goes to the bottom-right of the primary screen's
  // work area; 0 x 0 hides it.
  void SetToastSize(int width, int height);

 private:
  void HandleMove();
  void RegisterWindowOnce();
  void AnimatedSetFrame(const ScreenRect& frame);
  // Releases the window object, the browser and the delegate links (once).
  void Detach();
  // Keeps this window alive for the caller's scope; empty when the window is
  // not owned by a shared pointer (a window made on the stack in a test).
  std::shared_ptr<BrowserFrameWindow> KeepAlive() { return weak_from_this().lock(); }

  HostWindow* host_;  // owned by the window system; null once it has closed
  WindowHandle handle_;
  bool detached_ = false;
  std::unique_ptr<NativeWindow> native_;
  int window_registration_state_ = 0;
  int browser_window_type_;
  std::shared_ptr<WindowObjectImpl> window_object_;
  std::shared_ptr<Browser> browser_;
  std::string typed_url_;  // the URL field's load not yet seen by the navigation check
  double standard_width_ = 0;
  double standard_height_ = 0;
  bool nav_bar_hidden_ = true;
  bool is_main_window_ = false;
  bool has_shown_page_ = false;
  // The delegate's fields.
  FramePoint last_position_;
  bool on_close_called_ = false;
  std::function<void(BrowserFrameWindow*, bool)> activation_observer_;
};

}  // namespace nimbral
