#pragma once

#include <functional>
#include <memory>

#include "core/Menu.h"
#include "engine/Browser.h"
#include "main/HostMenuActions.h"

namespace nimbral {

class BrowserFrameWindow;

// What a frame window does with a menu command and a menu update. The window
// code installs the full one (the window object's menu callbacks first);
// DefaultFrameWindowMenu acts on the browser alone.
class FrameWindowMenu {
 public:
  virtual ~FrameWindowMenu() = default;
  // The frame window's handleMenuActionForTag:.
  virtual void HandleMenuActionForTag(BrowserFrameWindow& window, int32_t tag) = 0;
  // The window object's menu update for `menu` (before the menu opens).
  virtual void UpdateMenu(BrowserFrameWindow& window, const std::shared_ptr<Menu>& menu) = 0;
};

// 31001 closes the window (through the host actions); 31011..31016 edit in
// the page; nothing else.
class DefaultFrameWindowMenu : public FrameWindowMenu {
 public:
  explicit DefaultFrameWindowMenu(HostMenuActions** host_actions) : host_actions_(host_actions) {}
  void HandleMenuActionForTag(BrowserFrameWindow& window, int32_t tag) override;
  void UpdateMenu(BrowserFrameWindow& window, const std::shared_ptr<Menu>& menu) override {}

 private:
  HostMenuActions** host_actions_;
};

// The application delegate's menu routing (handleMenuAction:,
// menuNeedsUpdate:): a chosen main-menu or dock-menu item goes to the key
// window, the frame window that was active last (else the main window),
// since a click in the tray takes the focus away from our windows. While a
// modal dialog is shown, menu actions are dropped. Host items go to the
// HostMenuActions. UI thread only.
class MenuActionRouter : public MenuActionHandler, public MenuDelegate {
 public:
  // How frame windows are found (the client handler's, by default).
  struct WindowLookup {
    std::function<BrowserFrameWindow*(WindowHandle)> find;
    std::function<BrowserFrameWindow*()> main_window;
  };

  static MenuActionRouter* GetInstance();
  explicit MenuActionRouter(WindowLookup lookup = WindowLookup());
  ~MenuActionRouter() override;

  // Not owned; nullptr restores the default.
  void set_host_actions(HostMenuActions* actions);
  void set_frame_window_menu(FrameWindowMenu* menu);
  HostMenuActions& host_actions() { return *host_actions_; }

  // A frame window became the active window.
  void WindowActivated(WindowHandle window) { last_active_ = window; }
  // The frame window that was active last, else the main window; nullptr
  // when there is neither.
  BrowserFrameWindow* KeyWindow() const;

  void HandleMenuAction(const MenuItem& item) override;
  // The same for a tag that comes from elsewhere (a hot key).
  void RouteMenuCommand(int32_t tag);
  void HandleHostAction(const std::string& action) override;
  void MenuNeedsUpdate(Menu& menu) override;

 private:
  WindowLookup lookup_;
  WindowHandle last_active_ = kNullWindowHandle;
  DefaultHostMenuActions default_host_actions_;
  HostMenuActions* host_actions_ = &default_host_actions_;
  DefaultFrameWindowMenu default_frame_menu_{&host_actions_};
  FrameWindowMenu* frame_menu_ = &default_frame_menu_;
};

}  // namespace nimbral
