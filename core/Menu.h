#pragma once

// The one menu model of the host: menus and their items, drawn by any number
// of views (the menu bar of every frame window, the tray menu, pop-ups, the
// page context menu) and edited by page script through menu objects.
//
// How a view observes a menu: it implements MenuObserver and calls
// Menu::AddObserver on every menu it draws (a submenu is a Menu of its own, so
// a view of a menu bar observes each submenu it draws too). Every change of
// the menu's item list and of any of its items' properties calls
// OnMenuChanged(menu) synchronously; the view redraws that menu, at once or
// in an idle. A view must RemoveObserver before it goes away.
//
// When a view is about to show a menu it calls delegate()->MenuNeedsUpdate,
// MenuWillOpen and, after it has closed, MenuDidClose. When the person chooses
// an item, the view calls PerformMenuItemAction(item).
//
// How a command is looked up by tag: FindItemByTag(menu, tag) searches one
// menu (the first item with the tag at the top level, else depth-first through
// the submenus in item order); FindCommandItem(menus, tag) searches a list of
// menus in order. The application's list is: the main menu bar, the dock menu,
// then every tracked menu (see api/MenuObject.h, FindMenuCommandItem).
//
// UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nimbral {

class Menu;
class MenuItem;

// Modifier flags of a key equivalent (bit layout of the desktop's modifier
// mask the web application was written for).
enum MenuModifier : uint32_t {
  kMenuModifierShift = 1u << 17,
  kMenuModifierControl = 1u << 18,
  kMenuModifierOption = 1u << 19,
  kMenuModifierCommand = 1u << 20,
};

// What choosing an item does.
enum class MenuItemAction {
  kNone,         // nothing (disabled context-menu items, submenu holders)
  kMenuCommand,  // reports the item's tag to the key window (handleMenuAction:)
  kHost,         // one of the host's own actions, by name (quit, about, ...)
  kTarget,       // the item's own target (the page context menu)
};

// Receives the chosen item of items with the action kTarget.
class MenuActionTarget {
 public:
  virtual ~MenuActionTarget() = default;
  virtual void MenuItemChosen(const MenuItem& item) = 0;
};

// Receives the chosen item of items with the actions kMenuCommand and kHost.
// The host installs one for the process.
class MenuActionHandler {
 public:
  virtual ~MenuActionHandler() = default;
  virtual void HandleMenuAction(const MenuItem& item) = 0;
  virtual void HandleHostAction(const std::string& action) = 0;
};
void SetMenuActionHandler(MenuActionHandler* handler);  // not owned; nullptr: none
MenuActionHandler* GetMenuActionHandler();

// Runs the item's action; a disabled item or separator does nothing.
void PerformMenuItemAction(const MenuItem& item);

// A menu's delegate: told before it opens and after it closed.
class MenuDelegate {
 public:
  virtual ~MenuDelegate() = default;
  virtual void MenuNeedsUpdate(Menu& menu) {}
  virtual void MenuWillOpen(Menu& menu) {}
  virtual void MenuDidClose(Menu& menu) {}
};
// The application's delegate, given to menus that script wraps.
void SetApplicationMenuDelegate(MenuDelegate* delegate);  // not owned
MenuDelegate* GetApplicationMenuDelegate();

class MenuObserver {
 public:
  virtual ~MenuObserver() = default;
  virtual void OnMenuChanged(Menu& menu) = 0;
};

class MenuItem {
 public:
  static std::shared_ptr<MenuItem> Create(std::string title = std::string());
  static std::shared_ptr<MenuItem> CreateSeparator();
  ~MenuItem();

  bool is_separator() const { return separator_; }
  const std::string& title() const { return title_; }  // UTF-8
  // Renames the submenu too, when the item has one.
  void set_title(const std::string& title);
  int32_t tag() const { return tag_; }
  void set_tag(int32_t tag);

  MenuItemAction action() const { return action_; }
  const std::string& host_action() const { return host_action_; }
  std::shared_ptr<MenuActionTarget> target() const { return target_.lock(); }
  void set_action(MenuItemAction action);
  void set_host_action(const std::string& name);            // action kHost
  void set_target(std::weak_ptr<MenuActionTarget> target);  // action kTarget

  // The key equivalent: a UTF-16 code unit, 0 for none.
  char16_t key_equivalent() const { return key_; }
  uint32_t modifier_mask() const { return modifiers_; }
  void set_key_equivalent(char16_t key, uint32_t modifier_mask);

  bool checked() const { return checked_; }  // state on
  void set_checked(bool checked);
  bool radio() const { return radio_; }  // marked as a radio item
  void set_radio(bool radio);
  // Shows a check mark (on or off): set once a description names `checked`,
  // also as false, and kept after that.
  bool checkable() const { return checkable_ || checked_; }
  void set_checkable(bool checkable);
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);

  const std::shared_ptr<Menu>& submenu() const { return submenu_; }
  void set_submenu(std::shared_ptr<Menu> submenu);

  // The menu that holds the item, or nullptr.
  Menu* menu() const { return menu_; }

 private:
  friend class Menu;
  MenuItem() = default;
  void Changed();

  bool separator_ = false;
  std::string title_;
  int32_t tag_ = 0;
  MenuItemAction action_ = MenuItemAction::kNone;
  std::string host_action_;
  std::weak_ptr<MenuActionTarget> target_;
  char16_t key_ = 0;
  uint32_t modifiers_ = 0;
  bool checked_ = false;
  bool radio_ = false;
  bool checkable_ = false;
  bool enabled_ = true;
  std::shared_ptr<Menu> submenu_;
  Menu* menu_ = nullptr;
};

class Menu : public std::enable_shared_from_this<Menu> {
 public:
  static std::shared_ptr<Menu> Create(std::string title = std::string());
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  const std::string& title() const { return title_; }
  void set_title(const std::string& title);

  int item_count() const { return static_cast<int>(items_.size()); }
  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
  // nullptr outside 0..count-1.
  std::shared_ptr<MenuItem> ItemAt(int index) const;
  // The first item with the tag at the top level, or nullptr / -1.
  std::shared_ptr<MenuItem> ItemWithTag(int32_t tag) const;
  int IndexOfItemWithTag(int32_t tag) const;
  int IndexOfItem(const MenuItem* item) const;
  bool HasEnabledItem() const;

  // An index outside 0..count (also -1) appends. An item held by another
  // menu leaves that menu first.
  void Insert(std::shared_ptr<MenuItem> item, int index);
  void Append(std::shared_ptr<MenuItem> item) { Insert(std::move(item), -1); }
  // Inserts `items` in their order at `index`, as Insert would one after the
  // other, in one step (null entries are skipped).
  void InsertItems(std::vector<std::shared_ptr<MenuItem>> items, int index);
  // Outside 0..count-1: nothing.
  void RemoveAt(int index);
  // For each tag in `tags`, removes the first item that has it and is still
  // in the menu (what removing them one by one does), in one step.
  void RemoveFirstItemsWithTags(const std::vector<int32_t>& tags);
  void RemoveAll();

  MenuDelegate* delegate() const { return delegate_; }
  void set_delegate(MenuDelegate* delegate) { delegate_ = delegate; }

  void AddObserver(MenuObserver* observer);
  void RemoveObserver(MenuObserver* observer);
  // Tells every observer; items call it for their own changes.
  void NotifyChanged();

 private:
  explicit Menu(std::string title) : title_(std::move(title)) {}
  void Detach(MenuItem& item);

  std::string title_;
  std::vector<std::shared_ptr<MenuItem>> items_;
  MenuDelegate* delegate_ = nullptr;
  std::vector<MenuObserver*> observers_;
};

// The first item of each tag at the top level of a menu, taken once for a
// run of look-ups while the menu's items stay as they are.
class MenuTagIndex {
 public:
  explicit MenuTagIndex(const Menu& menu);
  // nullptr when no item has the tag.
  std::shared_ptr<MenuItem> Find(int32_t tag) const;

 private:
  std::unordered_map<int32_t, std::shared_ptr<MenuItem>> first_;
};

// The first item with `tag` at the top level of `menu`, else depth-first
// through the submenus in item order; nullptr when none.
std::shared_ptr<MenuItem> FindItemByTag(const Menu& menu, int32_t tag);
// The same over several menus in order (null entries are skipped).
std::shared_ptr<MenuItem> FindCommandItem(const std::vector<std::shared_ptr<Menu>>& menus,
                                          int32_t tag);

// State on for `selected`, off for the other indexes first..last; indexes
// outside the menu are skipped.
void UpdateRadioGroupByIndex(Menu& menu, int32_t first, int32_t last, int32_t selected);
// The same over the first item of each tag first..last; tags no item has are
// skipped.
void UpdateRadioGroupByTag(Menu& menu, int32_t first, int32_t last, int32_t selected);

// An item's properties as script reads and writes them, without the submenu.
// Read: every field but `separator` items' is filled as the item says (the
// optional ones only when present). Write: only present fields change the item.
struct MenuItemDescription {
  bool separator = false;
  std::optional<int32_t> tag;
  std::optional<std::string> title;        // with "&" doubled when read; markers when written
  std::optional<bool> enabled;             // always present when read
  std::optional<bool> checked;             // read: present (true) when on
  std::optional<bool> radio;               // read: present (true) when marked
  std::optional<std::u16string> shortcut;  // read: present with a key equivalent
};

MenuItemDescription DescribeItem(const MenuItem& item);
// Rebuilds the item from a description (not a separator): tag (absent or 0
// gives -1; an item without action gets the menu-command action), shortcut,
// checked, radio, enabled. Answers the title with its "&" markers removed,
// which the caller sets together with the submenu (see api/MenuObject).
std::string ApplyDescriptionExceptTitle(MenuItem& item, const MenuItemDescription& description);
// The same, then the title: the in-place form, which leaves the submenu alone.
void ApplyDescription(MenuItem& item, const MenuItemDescription& description);

// A description for every item that is not a separator and has a tag above 0,
// in item order.
std::vector<MenuItemDescription> MenuUpdateSnapshot(const Menu& menu);
// For each description whose tag is not 0 or -1 (and that is not a
// separator), updates the first item with that tag in place; submenus stay.
void ApplyMenuUpdate(Menu& menu, const std::vector<MenuItemDescription>& descriptions);
// Sets the enabled state of the first item with the tag; false when none.
bool EnableItemByTag(Menu& menu, int32_t tag, bool enabled);

}  // namespace nimbral
