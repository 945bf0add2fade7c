#pragma once

#include <memory>
#include <string>

#include "api/MenuObject.h"
#include "core/Menu.h"
#include "engine/Browser.h"
#include "engine/ContextMenu.h"

namespace nimbral {

// What the page context menu asks of the window side: the window object of
// the browser's frame window, which the windows code owns. The default does
// nothing (no window object).
class ContextMenuWindowHooks {
 public:
  virtual ~ContextMenuWindowHooks() = default;
  // Calls the window object's `oncontextmenu` callback, when it has one, in
  // its stored context with no receiver and the menu's script value.
  virtual void CallOnContextMenu(Browser& browser, CefRefPtr<CefV8Value> menu) {}
  // Whether the browser's window is still open (the callback may close it).
  virtual bool IsWindowOpen(Browser& browser) { return true; }
  // Delivers a menu command with `tag` to the window object (menu-command
  // dispatch without the menu-update step).
  virtual void DispatchMenuCommand(Browser& browser, int32_t tag) {}
};
void SetContextMenuWindowHooks(ContextMenuWindowHooks* hooks);  // not owned; nullptr: default

// The app object's OnContextMenu: builds the page context menu, lets the
// page's window adjust it, shows it when an item is enabled and runs the
// chosen command after the menu has closed.
void OnContextMenu(std::shared_ptr<Browser> browser, const ContextMenuRequest& request);

// One context-menu request: the menu (a tracked menu object while this
// lives) and the command step. Lives until the menu has closed and the chosen
// command has run. UI thread only.
class AppContextMenu {
 public:
  explicit AppContextMenu(std::shared_ptr<Browser> browser);
  ~AppContextMenu();
  AppContextMenu(const AppContextMenu&) = delete;
  AppContextMenu& operator=(const AppContextMenu&) = delete;

  void Init();
  void CreateDefaultMenu(const ContextMenuRequest& request);
  // Shows the menu; false when it was not shown.
  bool ShowMenu(int x, int y);
  // Runs the command of `tag` on the browser.
  void RunCommand(int32_t tag);

  const CefRefPtr<MenuObject>& menu_object() const { return menu_object_; }
  // Items that run through the delegate: the default items, and page items
  // that report a menu command.
  void TargetItems(std::weak_ptr<MenuActionTarget> target, MenuDelegate* delegate);

 private:
  void AddItem(const char* title, int32_t tag, bool enabled);
  void AddSeparator();
  void OpenInBrowser(const std::string& url);

  std::shared_ptr<Browser> browser_;
  std::shared_ptr<Menu> menu_;
  CefRefPtr<MenuObject> menu_object_;
  bool separator_pending_ = true;
  std::string link_url_;
  std::string image_url_;
};

}  // namespace nimbral
