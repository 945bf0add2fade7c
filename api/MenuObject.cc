/*
 * Bridges native application menus to script objects. A MenuObject wraps one Menu, and its member
 * table lets pages read items as description objects, insert, update and delete items by index or
 * tag, and replace the whole item list. Descriptions are read into MenuItemDescription and built
 * into MenuItems recursively. Submenu nesting is checked against a depth limit before anything
 * changes. Menus that start tracking join a process-wide list, which FindMenuCommandItem searches
 * after the main and dock menus.
 */
#include "api/MenuObject.h"

#include <algorithm>

#include "api/NimbralMenuTracker.h"
#include "api/ScriptBinding.h"
#include "core/ApplicationMenus.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

std::vector<CefRefPtr<MenuObject>>& TrackedList() {
  // The list is allocated once and never freed. It holds strong references, so tracked objects
  // stay alive until EndTracking or ResetForTesting removes them.
  static auto* list = new std::vector<CefRefPtr<MenuObject>>();
  return *list;
}

void SetProperty(const CefRefPtr<CefV8Value>& object, const char* key,
                 CefRefPtr<CefV8Value> value) {
  object->SetValue(MakeString(key), std::move(value), V8_PROPERTY_ATTRIBUTE_NONE);
}

CefRefPtr<CefV8Value> DescriptionValue(const MenuItem& item, bool full) {
  MenuItemDescription description = DescribeItem(item);
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr);
  // A separator is described only by its separator flag and tag 0; all other fields are omitted.
  if (description.separator) {
    SetProperty(object, "separator", CefV8Value::CreateBool(true));
    SetProperty(object, "tag", CefV8Value::CreateInt(0));
    return object;
  }
  if (description.title) SetProperty(object, "title", CefV8Value::CreateString(*description.title));
  // A missing tag reads as 0 and a missing enabled flag as true. The checked and radio flags
  // appear only when they are set.
  SetProperty(object, "tag", CefV8Value::CreateInt(description.tag.value_or(0)));
  SetProperty(object, "enabled", CefV8Value::CreateBool(description.enabled.value_or(true)));
  if (description.checked) SetProperty(object, "checked", CefV8Value::CreateBool(true));
  if (description.radio) SetProperty(object, "radio", CefV8Value::CreateBool(true));
  if (description.shortcut) {
    SetProperty(object, "shortcut", CefV8Value::CreateString(CefString(*description.shortcut)));
  }
  // Only the full description recurses into a submenu, each time through a new MenuObject. The
  // flat description, which UpdateSnapshot uses, stops at the item.
  if (full && item.submenu()) {
    SetProperty(object, "submenu", MenuObject::Create(item.submenu())->CreateScriptValue());
  }
  return object;
}

CefRefPtr<CefV8Value> Undefined() { return CefV8Value::CreateUndefined(); }

// Submenus built from script nest at most this deep. A deeper chain is
// refused whole, before anything changes: copying a menu object into its own
// item (`update` with `submenu` naming the same menu) adds a level each time.
const int kMaxSubmenuDepth = 32;
const char kSubmenuTooDeep[] = "menu limit: submenus may nest at most 32 levels";

// How many submenus nest below a model item along its deepest chain (a
// submenu without items counts for nothing, as it is copied as none); stops
// counting past `limit`.
int ModelItemDepth(const MenuItem& item, int limit) {
  const std::shared_ptr<Menu>& submenu = item.submenu();
  // For example, an item whose submenu holds one item with an empty submenu counts 1.
  if (!submenu || submenu->item_count() == 0) return 0;
  // Once the limit is spent, a non-empty submenu counts as 1 without further search, which is
  // enough to push the total past the limit.
  if (limit <= 0) return 1;
  int deepest = 0;
  for (const auto& child : submenu->items()) {
    deepest = std::max(deepest, ModelItemDepth(*child, limit - 1));
    if (deepest >= limit) break;
  }
  return 1 + deepest;
}

int DescriptionDepth(const CefRefPtr<CefV8Value>& description, int limit);

// The deepest chain among the object elements of an array of descriptions.
int ArrayDepth(const CefRefPtr<CefV8Value>& array, int limit) {
  int deepest = 0;
  // The scan stops once the depth exceeds the limit. Elements that are not objects count for
  // nothing, because BuildMenuItems skips them.
  for (int i = 0; i < array->GetArrayLength() && deepest <= limit; ++i) {
    CefRefPtr<CefV8Value> element = array->GetValue(i);
    if (element && element->IsObject()) {
      deepest = std::max(deepest, DescriptionDepth(element, limit));
    }
  }
  return deepest;
}

// How many submenus an item description builds along its deepest chain;
// stops counting past `limit`.
int DescriptionDepth(const CefRefPtr<CefV8Value>& description, int limit) {
  CefRefPtr<CefV8Value> submenu;
  if (!GetValueOption(description, "submenu", submenu) || !submenu) return 0;
  // A MenuObject given as a submenu contributes its model's depth, because ApplySubmenu copies its
  // items.
  if (CefRefPtr<MenuObject> menu_object = MenuObject::FromValue(submenu)) {
    const std::shared_ptr<Menu>& menu = menu_object->menu();
    if (!menu || menu->item_count() == 0) return 0;
    int deepest = 0;
    for (const auto& item : menu->items()) {
      deepest = std::max(deepest, ModelItemDepth(*item, limit - 1));
      if (deepest >= limit) break;
    }
    return 1 + deepest;
  }
  // A value that is neither a MenuObject nor an array builds no submenu and adds no depth.
  if (!submenu->IsArray()) return 0;
  if (limit <= 0) return 1;
  return 1 + ArrayDepth(submenu, limit - 1);
}

// The refusal text for one description or an array of them that nests
// submenus too deep; nullptr when they may be built.
const char* SubmenuNestingError(const CefRefPtr<CefV8Value>& descriptions) {
  if (!descriptions || !descriptions->IsObject()) return nullptr;
  // For example, {submenu: [{submenu: [{}]}]} has depth 2, and a chain of 33 such levels is
  // refused. An argument that is not an object is never refused.
  int depth = descriptions->IsArray() ? ArrayDepth(descriptions, kMaxSubmenuDepth)
                                      : DescriptionDepth(descriptions, kMaxSubmenuDepth);
  return depth > kMaxSubmenuDepth ? kSubmenuTooDeep : nullptr;
}

// The item's submenu and title from a description's `submenu` (the last step
// of building an item). The nesting was checked before the build began.
void ApplySubmenu(MenuItem& item, const CefRefPtr<CefV8Value>& description,
                  const std::string& title) {
  CefRefPtr<CefV8Value> submenu;
  if (!GetValueOption(description, "submenu", submenu)) submenu = CefV8Value::CreateNull();
  if (CefRefPtr<MenuObject> menu_object = MenuObject::FromValue(submenu)) {
    // A MenuObject is replaced by its items as descriptions, so the item gets freshly built copies
    // rather than the same Menu. An empty MenuObject reads as null, which removes the submenu.
    submenu = menu_object->ItemsValue();
  }
  if (submenu->IsNull() || submenu->IsUndefined()) {
    item.set_submenu(nullptr);
    item.set_title(title);
    return;
  }
  if (!submenu->IsArray()) return;  // neither submenu nor title changes
  // Each built submenu gets the application menu delegate. An empty array still yields an empty
  // submenu.
  std::shared_ptr<Menu> menu = Menu::Create(title);
  menu->set_delegate(GetApplicationMenuDelegate());
  menu->InsertItems(BuildMenuItems(submenu), -1);
  item.set_submenu(menu);
  item.set_title(title);
}

// Rebuilds an existing item from a description (the `update` member).
void RebuildItem(MenuItem& item, const CefRefPtr<CefV8Value>& value) {
  MenuItemDescription description = ReadItemDescription(value);
  // A separator description leaves an existing item unchanged.
  if (description.separator) return;
  // The title is held back so that ApplySubmenu can name the new submenu with it and set it on the
  // item in the same step.
  std::string title = ApplyDescriptionExceptTitle(item, description);
  ApplySubmenu(item, value, title);
}

}  // namespace

// ---- Descriptions

CefRefPtr<CefV8Value> FullItemDescription(const MenuItem& item) {
  return DescriptionValue(item, true);
}

CefRefPtr<CefV8Value> FlatItemDescription(const MenuItem& item) {
  return DescriptionValue(item, false);
}

MenuItemDescription ReadItemDescription(const CefRefPtr<CefV8Value>& object) {
  MenuItemDescription description;
  CefRefPtr<CefV8Value> value;
  // Each field is filled only when GetValueOption finds its key, so fields without a key stay
  // unset.
  if (GetValueOption(object, "separator", value)) description.separator = value->GetBoolValue();
  if (GetValueOption(object, "tag", value)) description.tag = value->GetIntValue();
  if (GetValueOption(object, "title", value)) {
    // A null or undefined title reads as an empty string, not as a missing title.
    description.title =
        value->IsNull() || value->IsUndefined() ? std::string() : ToUtf8(value->GetStringValue());
  }
  if (GetValueOption(object, "enabled", value)) description.enabled = value->GetBoolValue();
  if (GetValueOption(object, "checked", value)) description.checked = value->GetBoolValue();
  if (GetValueOption(object, "radio", value)) description.radio = value->GetBoolValue();
  if (GetValueOption(object, "shortcut", value)) {
    description.shortcut = value->GetStringValue().ToString16();
  }
  return description;
}

std::shared_ptr<MenuItem> BuildMenuItem(const CefRefPtr<CefV8Value>& value) {
  MenuItemDescription description = ReadItemDescription(value);
  if (description.separator) return MenuItem::CreateSeparator();
  std::shared_ptr<MenuItem> item = MenuItem::Create();
  std::string title = ApplyDescriptionExceptTitle(*item, description);
  ApplySubmenu(*item, value, title);
  return item;
}

std::vector<std::shared_ptr<MenuItem>> BuildMenuItems(const CefRefPtr<CefV8Value>& array) {
  std::vector<std::shared_ptr<MenuItem>> items;
  // A negative length reserves nothing.
  items.reserve(static_cast<size_t>(std::max(0, array->GetArrayLength())));
  for (int i = 0; i < array->GetArrayLength(); ++i) {
    CefRefPtr<CefV8Value> element = array->GetValue(i);
    // Elements that are not objects are skipped, so the result can be shorter than the array.
    if (element && element->IsObject()) items.push_back(BuildMenuItem(element));
  }
  return items;
}

std::shared_ptr<MenuItem> FindMenuCommandItem(int32_t tag) {
  ApplicationMenus* menus = ApplicationMenus::GetInstance();
  // The search order is the main menu, then the dock menu, then the tracked menus in the order
  // they started tracking.
  std::vector<std::shared_ptr<Menu>> order = {menus->main_menu(), menus->dock_menu()};
  for (const auto& tracked : TrackedList()) order.push_back(tracked->menu());
  return FindCommandItem(order, tag);
}

// ---- Script members

struct MenuObject::Members {
  using M = ScriptMember<MenuObject>;

  static Menu* menu(const MenuObject& owner) { return owner.menu_.get(); }

  // insertItemBy*, update: descriptions whose submenus nest too deep are
  // refused before anything changes.
  static bool RefuseDeepNesting(ScriptCall& call) {
    const char* error = SubmenuNestingError(call[0]);
    if (error) call.Throw(error);
    return error != nullptr;
  }

  // deleteItemByTag reads array elements as integers without a type test.
  template <typename Fn>
  static void ForEachInt(const CefRefPtr<CefV8Value>& value, Fn fn) {
    // A non-array value is a single tag. Missing array elements read as 0, which DeleteByTags
    // ignores.
    if (!value->IsArray()) return fn(value->GetIntValue());
    for (int i = 0; i < value->GetArrayLength(); ++i) {
      CefRefPtr<CefV8Value> element = value->GetValue(i);
      fn(element ? element->GetIntValue() : 0);
    }
  }

  // itemByIndex and itemByTag: an array answers for its integer elements only.
  template <typename Fn>
  static CefRefPtr<CefV8Value> Lookup(const CefRefPtr<CefV8Value>& value, Fn fn) {
    if (!value->IsArray()) return fn(value->GetIntValue());
    CefRefPtr<CefV8Value> results = CefV8Value::CreateArray();
    int out = 0;
    for (int i = 0; i < value->GetArrayLength(); ++i) {
      CefRefPtr<CefV8Value> element = value->GetValue(i);
      // Non-integer elements are skipped and the results are packed, so [2, "x", 5] answers with
      // two entries at positions 0 and 1.
      if (element && element->IsInt()) results->SetValue(out++, fn(element->GetIntValue()));
    }
    return results;
  }

  static int ResolveIndex(const MenuObject& owner, int32_t index) {
    // -1 means the last item, so with 3 items it resolves to 2. Other negative indices pass
    // through unchanged.
    return index == -1 && menu(owner) ? menu(owner)->item_count() - 1 : index;
  }

  static void DeleteByIndex(MenuObject& owner, ScriptCall& call) {
    if (menu(owner)) menu(owner)->RemoveAt(ResolveIndex(owner, call.Int(0)));
    call.Return(Undefined());
  }

  // Tag 0 deletes nothing.
  static void DeleteByTags(MenuObject& owner, ScriptCall& call) {
    // The return value is set before the checks, so every path answers undefined.
    call.Return(Undefined());
    if (!menu(owner)) return;
    std::vector<int32_t> tags;
    ForEachInt(call[0], [&tags](int32_t tag) {
      if (tag != 0) tags.push_back(tag);
    });
    menu(owner)->RemoveFirstItemsWithTags(tags);
  }

  static void ItemsByIndex(MenuObject& owner, ScriptCall& call) {
    call.Return(Lookup(call[0], [&owner](int32_t index) {
      std::shared_ptr<MenuItem> item =
          menu(owner) ? menu(owner)->ItemAt(ResolveIndex(owner, index)) : nullptr;
      return item ? FullItemDescription(*item) : Undefined();
    }));
  }

  static void ItemsByTag(MenuObject& owner, ScriptCall& call) {
    call.Return(Lookup(call[0], [&owner](int32_t tag) {
      // Tags 0 and -1 never match an item.
      if (tag == 0 || tag == -1 || !menu(owner)) return Undefined();
      std::shared_ptr<MenuItem> item = menu(owner)->ItemWithTag(tag);
      return item ? FullItemDescription(*item) : Undefined();
    }));
  }

  // Inserts at `index` (-1 or past the end: appends) and answers the new
  // item's description.
  static CefRefPtr<CefV8Value> InsertOne(Menu* menu, const CefRefPtr<CefV8Value>& description,
                                         int index) {
    if (!description || !description->IsObject() || !menu) return Undefined();
    std::shared_ptr<MenuItem> item = BuildMenuItem(description);
    menu->Insert(item, index);
    return FullItemDescription(*item);
  }

  // The position an insert starts at: by index, or before the first item with
  // the tag; without position (or a tag no item has) the end.
  static int InsertPosition(Menu* menu, const ScriptCall& call, bool by_tag) {
    // Without a second argument the insert appends at the end.
    if (call.size() < 2 || !menu) return -1;
    int32_t where = call.Int(1);
    if (by_tag) return menu->IndexOfItemWithTag(where);
    return where;
  }

  // An array's elements go in together, in the array's order; each answers
  // its new item's description (undefined for an element that is no object).
  static CefRefPtr<CefV8Value> Insert(Menu* menu, const ScriptCall& call, bool by_tag) {
    int index = InsertPosition(menu, call, by_tag);
    const CefRefPtr<CefV8Value>& what = call[0];
    if (!what->IsArray()) return InsertOne(menu, what, index);
    CefRefPtr<CefV8Value> results = CefV8Value::CreateArray();
    if (!menu) return results;
    std::vector<std::shared_ptr<MenuItem>> items;
    std::vector<int> positions;  // result index of each item
    for (int i = 0; i < what->GetArrayLength(); ++i) {
      CefRefPtr<CefV8Value> element = what->GetValue(i);
      if (element && element->IsObject()) {
        items.push_back(BuildMenuItem(element));
        positions.push_back(i);
      } else {
        // The undefined slots keep the results aligned with the input array, unlike the packed
        // results of itemByIndex and update.
        results->SetValue(i, Undefined());
      }
    }
    // All the built items go in with one call, so they land next to each other, in array order,
    // from `index` on.
    menu->InsertItems(items, index);
    for (size_t k = 0; k < items.size(); ++k) {
      // `positions` maps each built item back to its slot in the input array.
      results->SetValue(positions[k], FullItemDescription(*items[k]));
    }
    return results;
  }

  template <bool kByTag>
  static void InsertItems(MenuObject& owner, ScriptCall& call) {
    if (!RefuseDeepNesting(call)) call.Return(Insert(menu(owner), call, kByTag));
  }

  // `index` finds items by tag; an update keeps each item's tag.
  static CefRefPtr<CefV8Value> UpdateOne(const CefRefPtr<CefV8Value>& description,
                                         const MenuTagIndex& index) {
    // A description without a tag reads as 0 and is skipped.
    int32_t tag = GetIntOption(description, "tag", 0);
    if (tag == 0 || tag == -1) return Undefined();
    std::shared_ptr<MenuItem> item = index.Find(tag);
    if (!item) return Undefined();
    RebuildItem(*item, description);
    return FullItemDescription(*item);
  }

  static CefRefPtr<CefV8Value> Update(Menu* menu, const CefRefPtr<CefV8Value>& value) {
    if (!menu) return value->IsArray() ? CefV8Value::CreateArray() : Undefined();
    // The tag index is built once per call, before any rebuild, and every element of an array
    // update uses it.
    const MenuTagIndex index(*menu);
    if (!value->IsArray()) return UpdateOne(value, index);
    CefRefPtr<CefV8Value> results = CefV8Value::CreateArray();
    int out = 0;
    for (int i = 0; i < value->GetArrayLength(); ++i) {
      CefRefPtr<CefV8Value> element = value->GetValue(i);
      // The results are packed, so elements that are not objects get no slot.
      if (element && element->IsObject()) results->SetValue(out++, UpdateOne(element, index));
    }
    return results;
  }

  template <void (*kUpdate)(Menu&, int32_t, int32_t, int32_t)>
  static void UpdateRadioGroup(MenuObject& owner, ScriptCall& call) {
    if (menu(owner)) kUpdate(*menu(owner), call.Int(0), call.Int(1), call.Int(2));
    call.Return(Undefined());
  }

  static constexpr ArgType kInt = ArgType::kInt;
  static constexpr ArgType kObject = ArgType::kObject;
  static constexpr ArgType kIntOrArray = ArgType::kIntOrArray;

  // Like every member table here, it must stay sorted by name for the static_assert below.
  static constexpr M kTable[] = {
      M::Function("deleteItemByIndex", Exactly(kInt), &DeleteByIndex),
      M::Function("deleteItemByTag", Exactly(kIntOrArray), &DeleteByTags),
      M::ReadWrite(
          "icon", [](MenuObject& owner) { return CefV8Value::CreateString(owner.icon_); },
          [](MenuObject& owner, const CefRefPtr<CefV8Value>& value) { owner.SetIcon(value); }),
      M::Function("insertItemByIndex", Between(1, 2, kObject, kInt), &InsertItems<false>),
      M::Function("insertItemByTag", Between(1, 2, kObject, kInt), &InsertItems<true>),
      M::Function("itemByIndex", Exactly(kIntOrArray), &ItemsByIndex),
      M::Function("itemByTag", Exactly(kIntOrArray), &ItemsByTag),
      M::ReadOnly("itemCount",
                  [](MenuObject& owner) {
                    return CefV8Value::CreateInt(menu(owner) ? menu(owner)->item_count() : 0);
                  }),
      M::ReadWriteChecked(
          "items", [](MenuObject& owner) { return owner.ItemsValue(); },
          [](MenuObject& owner, const CefRefPtr<CefV8Value>& value, CefString& exception) {
            // Returning true means the setter itself never fails; a nesting refusal reaches the
            // script only through `exception`.
            owner.SetItems(value, &exception);
            return true;
          }),
      M::Function("update", Exactly(kObject),
                  [](MenuObject& owner, ScriptCall& call) {
                    if (!RefuseDeepNesting(call)) call.Return(Update(menu(owner), call[0]));
                  }),
      M::Function("updateRadioGroupByIndex", Exactly(kInt, kInt, kInt),
                  &UpdateRadioGroup<&UpdateRadioGroupByIndex>),
      M::Function("updateRadioGroupByTag", Exactly(kInt, kInt, kInt),
                  &UpdateRadioGroup<&UpdateRadioGroupByTag>),
  };
  static_assert(IsSortedTable(kTable), "sorted by name");
};

// ---- MenuObject

CefRefPtr<MenuObject> MenuObject::Create(std::shared_ptr<Menu> menu,
                                         WindowObjectImpl* owner_window) {
  return CefRefPtr<MenuObject>(new MenuObject(std::move(menu), owner_window));
}

MenuObject::MenuObject(std::shared_ptr<Menu> menu, WindowObjectImpl* owner_window)
    : menu_(std::move(menu)), owner_window_(owner_window) {
  // A menu without a delegate gets the application menu delegate; an existing delegate is kept.
  if (menu_ && !menu_->delegate()) menu_->set_delegate(GetApplicationMenuDelegate());
}

MenuObject::~MenuObject() = default;

CefRefPtr<MenuObject> MenuObject::FromValue(const CefRefPtr<CefV8Value>& value) {
  if (!value || !value->IsObject()) return nullptr;
  // Only objects made by CreateScriptValue carry a MenuObject as user data; any other object gives
  // null.
  return std::dynamic_pointer_cast<MenuObject>(value->GetUserData());
}

CefRefPtr<CefV8Value> MenuObject::CreateScriptValue() {
  // The binder is created once, lazily, and reused for every script object of this menu.
  if (!binder_) binder_ = MakeScriptBinder(Members::kTable, this);
  CefRefPtr<CefV8Value> object = binder_->CreateObject();
  // Attaching this object as user data is what lets FromValue recover it from the script value.
  object->SetUserData(shared_from_this());
  return object;
}

void MenuObject::SetIcon(const CefRefPtr<CefV8Value>& value) {
  // Any non-string value clears the icon.
  icon_ = value && value->IsString() ? value->GetStringValue() : CefString();
}

bool MenuObject::Assign(const CefRefPtr<CefV8Value>& value, CefString* exception) {
  if (!value) return false;
  if (value->IsArray()) {
    SetItems(value, exception);
    return true;
  }
  if (CefRefPtr<MenuObject> other = FromValue(value)) {
    icon_ = other->icon_;
    // Assigning a MenuObject that wraps the same Menu copies only the icon; otherwise its items
    // are rebuilt here as copies.
    if (other->menu_ != menu_) SetItems(other->ItemsValue(), exception);
    return true;
  }
  if (value->IsNull() || value->IsUndefined()) {
    if (menu_) menu_->RemoveAll();
    return true;
  }
  // Other values are rejected with false, and the menu is left unchanged.
  return false;
}

CefRefPtr<CefV8Value> MenuObject::ItemsValue() {
  // An empty menu reads as null, not as an empty array.
  if (!menu_ || menu_->item_count() == 0) return CefV8Value::CreateNull();
  CefRefPtr<CefV8Value> items = CefV8Value::CreateArray();
  for (int i = 0; i < menu_->item_count(); ++i) {
    items->SetValue(i, FullItemDescription(*menu_->ItemAt(i)));
  }
  return items;
}

void MenuObject::SetItems(const CefRefPtr<CefV8Value>& value, CefString* exception) {
  if (!menu_) return;
  const bool array = value && value->IsArray();
  // A nesting error leaves the menu untouched, because RemoveAll runs only after the check passes.
  if (const char* error = array ? SubmenuNestingError(value) : nullptr) {
    if (exception) SetException(*exception, error);
    return;
  }
  menu_->RemoveAll();
  // A value that is not an array simply empties the menu.
  if (array) menu_->InsertItems(BuildMenuItems(value), -1);
}

CefRefPtr<CefV8Value> MenuObject::UpdateSnapshot() {
  if (!menu_ || menu_->item_count() == 0) return CefV8Value::CreateNull();
  CefRefPtr<CefV8Value> snapshot = CefV8Value::CreateArray();
  int out = 0;
  for (const auto& item : menu_->items()) {
    // Separators and items whose tag is 0 or negative are left out, and the remaining items are
    // packed.
    if (item->is_separator() || item->tag() <= 0) continue;
    snapshot->SetValue(out++, FlatItemDescription(*item));
  }
  return snapshot;
}

void MenuObject::ApplyUpdate(const CefRefPtr<CefV8Value>& descriptions) {
  if (!menu_ || !descriptions || !descriptions->IsArray()) return;
  std::vector<MenuItemDescription> updates;
  for (int i = 0; i < descriptions->GetArrayLength(); ++i) {
    CefRefPtr<CefV8Value> element = descriptions->GetValue(i);
    if (element && element->IsObject()) updates.push_back(ReadItemDescription(element));
  }
  ApplyMenuUpdate(*menu_, updates);
}

bool MenuObject::EnableItemByTag(int32_t tag, bool enabled) {
  return menu_ && nimbral::EnableItemByTag(*menu_, tag, enabled);
}

void MenuObject::StartTracking() {
  // Earlier tracking is cleared first, so calling StartTracking twice still leaves one list entry
  // and one tracker.
  RemoveTrackedMenu(this);
  EndTracking();
  AddTrackedMenu(shared_from_this());
  // The new tracker holds a reference to this object.
  tracker_ = std::make_shared<NimbralMenuTracker>(shared_from_this());
  if (menu_) menu_->set_delegate(tracker_.get());
  tracking_ = true;
}

void MenuObject::EndTracking() {
  RemoveTrackedMenu(this);
  if (tracking_ && tracker_) {
    // The delegate is cleared only if the tracker is still the one installed; a delegate set since
    // then is left in place.
    if (menu_ && menu_->delegate() == tracker_.get()) {
      menu_->set_delegate(nullptr);
    } else {
      NIMBRAL_TRACE(kTraceApp) << "  skipping release of menu delegate, it's not the tracker.";
    }
  }
  // Released last: the tracker may hold the last reference to this object.
  std::shared_ptr<MenuDelegate> tracker = std::move(tracker_);
  // After the move, tracker_ is already empty. The local copy releases the tracker only when the
  // function returns, after tracking_ is cleared.
  tracker_.reset();
  tracking_ = false;
}

void MenuObject::AddTrackedMenu(const CefRefPtr<MenuObject>& menu) {
  auto& list = TrackedList();
  // A menu already in the list is not added again.
  if (std::find(list.begin(), list.end(), menu) == list.end()) list.push_back(menu);
}

void MenuObject::RemoveTrackedMenu(const MenuObject* menu) {
  auto& list = TrackedList();
  // Entries are matched by address, so removal works from a plain pointer.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [menu](const CefRefPtr<MenuObject>& m) { return m.get() == menu; }),
             list.end());
}

// A copy is returned, so callers can iterate over it while tracking changes.
std::vector<CefRefPtr<MenuObject>> MenuObject::TrackedMenus() { return TrackedList(); }

// Only the list is cleared; trackers already installed as menu delegates stay where they are.
void MenuObject::ResetForTesting() { TrackedList().clear(); }

}  // namespace nimbral
