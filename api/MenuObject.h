#pragma once

#include <memory>
#include <vector>

#include "bridge/host/CefV8.h"
#include "core/Menu.h"

// Menu objects: the script face of one menu of the model (core/Menu.h).
//
// For the window object and other callers:
// - MenuObject::Create(menu, owner) wraps a menu; CreateScriptValue() gives a
//   new script object for it each time; FromValue() recognises one passed
//   back by script.
// - Assign() is the menu assignment (app.menu = ..., appWindow.menu = ...).
// - UpdateSnapshot() / ApplyUpdate() / EnableItemByTag() serve the menu-update
//   step; FullItemDescription() builds the item object of a menu command.
// - FindMenuCommandItem(tag) is the command lookup: main menu bar, dock menu,
//   then the tracked menus in list order.
// - StartTracking() / EndTracking() register a pop-up while it is open;
//   NimbralMenuTracker ends it in the main-loop step after the menu closed.
//
// UI thread only.

namespace nimbral {

class WindowObjectImpl;
template <class Self>
class ScriptBinder;

class MenuObject : public CefBase, public std::enable_shared_from_this<MenuObject> {
 public:
  // Wraps `menu` (may be null: a menu object that wraps no menu). A menu
  // without a delegate gets the application's.
  static CefRefPtr<MenuObject> Create(std::shared_ptr<Menu> menu,
                                      WindowObjectImpl* owner_window = nullptr);
  // The menu object behind a script value, or nullptr.
  static CefRefPtr<MenuObject> FromValue(const CefRefPtr<CefV8Value>& value);
  ~MenuObject() override;

  // A new script object with the 12 members, bound to this menu object.
  CefRefPtr<CefV8Value> CreateScriptValue();

  const std::shared_ptr<Menu>& menu() const { return menu_; }
  WindowObjectImpl* owner_window() const { return owner_window_; }
  void set_owner_window(WindowObjectImpl* window) { owner_window_ = window; }
  const CefString& icon() const { return icon_; }
  // A non-empty string is kept; anything else empties the icon.
  void SetIcon(const CefRefPtr<CefV8Value>& value);

  // Menu assignment: an array replaces the items; a menu object gives its icon
  // and (unless it wraps the same menu) its items; null or undefined removes
  // every item. False for any other value (not handled). Items whose
  // submenus nest too deep change nothing and set `exception` (when given).
  bool Assign(const CefRefPtr<CefV8Value>& value, CefString* exception = nullptr);
  // The `items` read: full descriptions, or null without items.
  CefRefPtr<CefV8Value> ItemsValue();
  // The `items` write: removes every item, then appends each object element;
  // nothing changes when their submenus nest too deep (`exception` is set).
  void SetItems(const CefRefPtr<CefV8Value>& value, CefString* exception = nullptr);

  // Flat descriptions of the items that are no separator and have a tag above
  // 0; null without items.
  CefRefPtr<CefV8Value> UpdateSnapshot();
  // Updates items in place from an array of descriptions (by tag).
  void ApplyUpdate(const CefRefPtr<CefV8Value>& descriptions);
  bool EnableItemByTag(int32_t tag, bool enabled);

  // Pop-up tracking: the tracked list holds the object while it is open.
  void StartTracking();
  void EndTracking();
  bool tracking() const { return tracking_; }

  // The tracked list itself (the page context menu joins it without tracker).
  static void AddTrackedMenu(const CefRefPtr<MenuObject>& menu);
  static void RemoveTrackedMenu(const MenuObject* menu);
  static std::vector<CefRefPtr<MenuObject>> TrackedMenus();
  static void ResetForTesting();

 private:
  struct Members;
  friend class NimbralMenuTracker;

  MenuObject(std::shared_ptr<Menu> menu, WindowObjectImpl* owner_window);

  std::shared_ptr<Menu> menu_;
  WindowObjectImpl* owner_window_;  // the window object owns its menu object
  CefString icon_;
  bool tracking_ = false;
  std::shared_ptr<MenuDelegate> tracker_;
  std::shared_ptr<ScriptBinder<MenuObject>> binder_;
};

// The item object script sees: full (with `submenu` menu objects) or flat.
CefRefPtr<CefV8Value> FullItemDescription(const MenuItem& item);
CefRefPtr<CefV8Value> FlatItemDescription(const MenuItem& item);
// Reads a description object (missing properties stay absent).
MenuItemDescription ReadItemDescription(const CefRefPtr<CefV8Value>& object);
// A new item from a description object: a separator, or an item with its
// submenu built as the description says.
std::shared_ptr<MenuItem> BuildMenuItem(const CefRefPtr<CefV8Value>& description);
// An item for each object element of `array`, in order.
std::vector<std::shared_ptr<MenuItem>> BuildMenuItems(const CefRefPtr<CefV8Value>& array);

// Command lookup by tag: the main menu bar, the dock menu, then each tracked
// menu in list order; nullptr when no item has the tag.
std::shared_ptr<MenuItem> FindMenuCommandItem(int32_t tag);

}  // namespace nimbral
