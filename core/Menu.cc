#include "core/Menu.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/MenuText.h"

namespace nimbral {
namespace {

MenuActionHandler* g_action_handler = nullptr;
MenuDelegate* g_application_delegate = nullptr;

// Submenus nest only as deep as script builds them; the bound keeps a search
// finite whatever the model holds.
const int kMaxSearchDepth = 64;

std::shared_ptr<MenuItem> FindItemByTagAt(const Menu& menu, int32_t tag, int depth) {
  if (std::shared_ptr<MenuItem> item = menu.ItemWithTag(tag)) return item;
  if (depth >= kMaxSearchDepth) return nullptr;
  for (const auto& item : menu.items()) {
    if (!item->submenu()) continue;
    if (auto found = FindItemByTagAt(*item->submenu(), tag, depth + 1)) return found;
  }
  return nullptr;
}

}  // namespace

void SetMenuActionHandler(MenuActionHandler* handler) { g_action_handler = handler; }
MenuActionHandler* GetMenuActionHandler() { return g_action_handler; }

void SetApplicationMenuDelegate(MenuDelegate* delegate) { g_application_delegate = delegate; }
MenuDelegate* GetApplicationMenuDelegate() { return g_application_delegate; }

void PerformMenuItemAction(const MenuItem& item) {
  if (item.is_separator() || !item.enabled()) return;
  switch (item.action()) {
    case MenuItemAction::kMenuCommand:
      if (g_action_handler) g_action_handler->HandleMenuAction(item);
      break;
    case MenuItemAction::kHost:
      if (g_action_handler) g_action_handler->HandleHostAction(item.host_action());
      break;
    case MenuItemAction::kTarget:
      if (auto target = item.target()) target->MenuItemChosen(item);
      break;
    case MenuItemAction::kNone:
      break;
  }
}

// ---- MenuItem

std::shared_ptr<MenuItem> MenuItem::Create(std::string title) {
  std::shared_ptr<MenuItem> item(new MenuItem());
  item->title_ = std::move(title);
  return item;
}

std::shared_ptr<MenuItem> MenuItem::CreateSeparator() {
  std::shared_ptr<MenuItem> item(new MenuItem());
  item->separator_ = true;
  return item;
}

MenuItem::~MenuItem() = default;

void MenuItem::Changed() {
  if (menu_) menu_->NotifyChanged();
}

void MenuItem::set_title(const std::string& title) {
  // An item with a submenu shows and reads the submenu's title: both follow.
  if (submenu_) submenu_->set_title(title);
  if (title_ == title) return;
  title_ = title;
  Changed();
}

void MenuItem::set_tag(int32_t tag) { tag_ = tag; }

void MenuItem::set_action(MenuItemAction action) { action_ = action; }

void MenuItem::set_host_action(const std::string& name) {
  action_ = MenuItemAction::kHost;
  host_action_ = name;
}

void MenuItem::set_target(std::weak_ptr<MenuActionTarget> target) {
  action_ = MenuItemAction::kTarget;
  target_ = std::move(target);
}

void MenuItem::set_key_equivalent(char16_t key, uint32_t modifier_mask) {
  if (key_ == key && modifiers_ == modifier_mask) return;
  key_ = key;
  modifiers_ = modifier_mask;
  Changed();
}

void MenuItem::set_checked(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  Changed();
}

void MenuItem::set_checkable(bool checkable) {
  if (checkable_ == checkable) return;
  checkable_ = checkable;
  Changed();
}

void MenuItem::set_radio(bool radio) {
  if (radio_ == radio) return;
  radio_ = radio;
  Changed();
}

void MenuItem::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Changed();
}

void MenuItem::set_submenu(std::shared_ptr<Menu> submenu) {
  if (submenu_ == submenu) return;
  submenu_ = std::move(submenu);
  Changed();
}

// ---- Menu

std::shared_ptr<Menu> Menu::Create(std::string title) {
  return std::shared_ptr<Menu>(new Menu(std::move(title)));
}

Menu::~Menu() {
  for (auto& item : items_) item->menu_ = nullptr;
}

void Menu::set_title(const std::string& title) {
  if (title_ == title) return;
  title_ = title;
  NotifyChanged();
}

std::shared_ptr<MenuItem> Menu::ItemAt(int index) const {
  if (index < 0 || index >= item_count()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

std::shared_ptr<MenuItem> Menu::ItemWithTag(int32_t tag) const {
  int index = IndexOfItemWithTag(tag);
  return index < 0 ? nullptr : items_[static_cast<size_t>(index)];
}

int Menu::IndexOfItemWithTag(int32_t tag) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->tag() == tag) return static_cast<int>(i);
  }
  return -1;
}

int Menu::IndexOfItem(const MenuItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<int>(i);
  }
  return -1;
}

bool Menu::HasEnabledItem() const {
  return std::any_of(items_.begin(), items_.end(),
                     [](const auto& item) { return !item->is_separator() && item->enabled(); });
}

void Menu::Detach(MenuItem& item) { item.menu_ = nullptr; }

void Menu::Insert(std::shared_ptr<MenuItem> item, int index) {
  if (!item) return;
  if (Menu* previous = item->menu_) {
    int at = previous->IndexOfItem(item.get());
    if (at >= 0) previous->RemoveAt(at);
  }
  if (index < 0 || index > item_count()) index = item_count();
  item->menu_ = this;
  items_.insert(items_.begin() + index, std::move(item));
  NotifyChanged();
}

void Menu::RemoveAt(int index) {
  if (index < 0 || index >= item_count()) return;
  Detach(*items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  NotifyChanged();
}

void Menu::InsertItems(std::vector<std::shared_ptr<MenuItem>> items, int index) {
  items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
  for (const auto& item : items) {
    if (item->menu_) {
      // Items that leave another menu (or move inside this one) go one by one.
      for (auto& each : items) {
        Insert(each, index);
        if (index >= 0) ++index;
      }
      return;
    }
  }
  if (items.empty()) return;
  if (index < 0 || index > item_count()) index = item_count();
  for (auto& item : items) item->menu_ = this;
  items_.insert(items_.begin() + index, std::make_move_iterator(items.begin()),
                std::make_move_iterator(items.end()));
  NotifyChanged();
}

void Menu::RemoveFirstItemsWithTags(const std::vector<int32_t>& tags) {
  std::unordered_map<int32_t, size_t> to_remove;  // tag -> how many of its first items
  for (int32_t tag : tags) ++to_remove[tag];
  size_t removed = 0;
  auto kept = std::remove_if(items_.begin(), items_.end(), [&](const auto& item) {
    auto found = to_remove.find(item->tag());
    if (found == to_remove.end() || found->second == 0) return false;
    --found->second;
    Detach(*item);
    ++removed;
    return true;
  });
  items_.erase(kept, items_.end());
  if (removed) NotifyChanged();
}

void Menu::RemoveAll() {
  if (items_.empty()) return;
  for (auto& item : items_) Detach(*item);
  items_.clear();
  NotifyChanged();
}

void Menu::AddObserver(MenuObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void Menu::RemoveObserver(MenuObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Menu::NotifyChanged() {
  // A copy: an observer may remove itself (or another) while being told.
  std::vector<MenuObserver*> observers = observers_;
  for (MenuObserver* observer : observers) {
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
      observer->OnMenuChanged(*this);
    }
  }
}

// ---- Lookup and groups

MenuTagIndex::MenuTagIndex(const Menu& menu) {
  first_.reserve(menu.items().size());
  for (const auto& item : menu.items()) first_.emplace(item->tag(), item);  // keeps the first
}

std::shared_ptr<MenuItem> MenuTagIndex::Find(int32_t tag) const {
  auto found = first_.find(tag);
  return found == first_.end() ? nullptr : found->second;
}

std::shared_ptr<MenuItem> FindItemByTag(const Menu& menu, int32_t tag) {
  return FindItemByTagAt(menu, tag, 0);
}

std::shared_ptr<MenuItem> FindCommandItem(const std::vector<std::shared_ptr<Menu>>& menus,
                                          int32_t tag) {
  for (const auto& menu : menus) {
    if (!menu) continue;
    if (auto item = FindItemByTag(*menu, tag)) return item;
  }
  return nullptr;
}

void UpdateRadioGroupByIndex(Menu& menu, int32_t first, int32_t last, int32_t selected) {
  // 64-bit bounds: a group reaching INT32_MAX still ends.
  int64_t from = std::max<int64_t>(first, 0);
  int64_t to = std::min<int64_t>(last, menu.item_count() - 1);
  for (int64_t index = from; index <= to; ++index) {
    menu.ItemAt(static_cast<int>(index))->set_checked(index == selected);
  }
}

void UpdateRadioGroupByTag(Menu& menu, int32_t first, int32_t last, int32_t selected) {
  // Walks the items rather than the tag range, which may be billions wide;
  // only the first item of each tag counts, as a lookup by tag finds it.
  std::unordered_set<int32_t> seen;
  std::vector<std::shared_ptr<MenuItem>> items = menu.items();  // observers may edit the menu
  for (const auto& item : items) {
    int32_t tag = item->tag();
    if (!seen.insert(tag).second || tag < first || tag > last) continue;
    item->set_checked(tag == selected);
  }
}

// ---- Descriptions

MenuItemDescription DescribeItem(const MenuItem& item) {
  MenuItemDescription description;
  if (item.is_separator()) {
    description.separator = true;
    description.tag = 0;
    return description;
  }
  description.tag = item.tag();
  std::string title = item.submenu() ? item.submenu()->title() : item.title();
  if (!title.empty()) description.title = DoubleAmpersands(title);
  description.enabled = item.enabled();
  if (item.checked()) description.checked = true;
  if (item.radio()) description.radio = true;
  if (item.key_equivalent() != 0) {
    description.shortcut = FormatShortcut(item.key_equivalent(), item.modifier_mask());
  }
  return description;
}

std::string ApplyDescriptionExceptTitle(MenuItem& item, const MenuItemDescription& description) {
  int32_t tag = description.tag.value_or(0);
  item.set_tag(tag == 0 ? -1 : tag);
  if (item.action() == MenuItemAction::kNone) item.set_action(MenuItemAction::kMenuCommand);
  if (description.shortcut) {
    Shortcut shortcut = ParseShortcut(*description.shortcut);
    item.set_key_equivalent(shortcut.key, shortcut.modifiers);
  }
  if (description.checked) {
    item.set_checkable(true);
    item.set_checked(*description.checked);
  }
  if (description.radio) item.set_radio(*description.radio);
  if (description.enabled) item.set_enabled(*description.enabled);
  return RemoveAmpersandMarkers(description.title.value_or(std::string()));
}

void ApplyDescription(MenuItem& item, const MenuItemDescription& description) {
  item.set_title(ApplyDescriptionExceptTitle(item, description));
}

std::vector<MenuItemDescription> MenuUpdateSnapshot(const Menu& menu) {
  std::vector<MenuItemDescription> snapshot;
  for (const auto& item : menu.items()) {
    if (item->is_separator() || item->tag() <= 0) continue;
    snapshot.push_back(DescribeItem(*item));
  }
  return snapshot;
}

void ApplyMenuUpdate(Menu& menu, const std::vector<MenuItemDescription>& descriptions) {
  // An update keeps each item's tag, so one index serves the whole run.
  const MenuTagIndex index(menu);
  for (const MenuItemDescription& description : descriptions) {
    if (description.separator) continue;
    int32_t tag = description.tag.value_or(0);
    if (tag == 0 || tag == -1) continue;
    if (std::shared_ptr<MenuItem> item = index.Find(tag)) {
      ApplyDescription(*item, description);
    }
  }
}

bool EnableItemByTag(Menu& menu, int32_t tag, bool enabled) {
  std::shared_ptr<MenuItem> item = menu.ItemWithTag(tag);
  if (!item) return false;
  item->set_enabled(enabled);
  return true;
}

}  // namespace nimbral
