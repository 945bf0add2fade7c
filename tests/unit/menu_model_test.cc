// The menu model: text rules, lookups, radio groups and change notification.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Menu.h"
#include "core/MenuText.h"

namespace nimbral {
namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(MenuTextTest, ShortcutsReadBackInTheirCanonicalForm) {
  struct {
    const char* written;
    const char* read;
  } cases[] = {
      {"x+q", "x+q"},
      {"xs+0x41", "xs+A"},
      {"q", "+q"},
      {"", "+?"},
      {"+", "+?"},
      {"osxc+k", "cxso+k"},
      {"0x100000041", "+?"},
      {"x+0xFFFF", "x+?"},
      {"x+0xfffe", "x+\xef\xbf\xbe"},
      {"x+0x", "x+?"},
      {"x+0xZZ", "x+?"},
      {"zq+w", "+w"},
      {"c+0X61", "c+a"},
      {"x++", "x++"},
      {"s+0x41junk", "s+A"},
      {"x+qwerty", "x+q"},
  };
  for (const auto& c : cases) {
    Shortcut shortcut = ParseShortcut(Widen(c.written));
    std::u16string formatted = FormatShortcut(shortcut.key, shortcut.modifiers);
    if (shortcut.key == 0xFFFE) {
      EXPECT_EQ(formatted.back(), 0xFFFE) << c.written;
      continue;
    }
    EXPECT_EQ(Narrow(formatted), c.read) << c.written;
  }
}

TEST(MenuTextTest, MenuBarMnemonicsTakeTheFirstFreeLetter) {
  EXPECT_EQ(MnemonicLabels({"Nimbral", "Edit", "Window", "Help"}),
            (std::vector<std::string>{"_Nimbral", "_Edit", "_Window", "_Help"}));
  // Taken letters (in any case) pass to the next free one; "_" stays literal.
  EXPECT_EQ(MnemonicLabels({"File", "Format", "fff", "_x_", "\xC3\x89t\xC3\xA9"}),
            (std::vector<std::string>{"_File", "F_ormat", "fff", "___x__", "\xC3\x89_t\xC3\xA9"}));
}

TEST(MenuTextTest, ShortcutModifiersUseTheDesktopMaskBits) {
  Shortcut shortcut = ParseShortcut(u"cxso+k");
  EXPECT_EQ(shortcut.key, u'k');
  EXPECT_EQ(shortcut.modifiers,
            kMenuModifierControl | kMenuModifierCommand | kMenuModifierShift | kMenuModifierOption);
  EXPECT_EQ(shortcut.modifiers, (1u << 17) | (1u << 18) | (1u << 19) | (1u << 20));
}

TEST(MenuTextTest, AmpersandMarkers) {
  struct {
    const char* text;
    const char* without_markers;
  } cases[] = {
      {"&File", "File"}, {"Fish && Chips", "Fish & Chips"},
      {"a&&&b", "a&b"},  {"&&&&", "&&"},
      {"end&", "end"},   {"plain", "plain"},
      {"", ""},          {"&\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RemoveAmpersandMarkers(c.text), c.without_markers) << c.text;
  EXPECT_EQ(DoubleAmpersands("Fish & Chips"), "Fish && Chips");
  EXPECT_EQ(RemoveAmpersandMarkers(DoubleAmpersands("a&b&&c")), "a&b&&c");
}

std::shared_ptr<MenuItem> Tagged(int32_t tag, const std::string& title = "") {
  auto item = MenuItem::Create(title);
  item->set_tag(tag);
  return item;
}

// A menu bar:  [File(1) > {Open(10), Recent(11) > {Doc(30)}}, Edit(2) > {Doc(30')}, Doc(30'')]
// where the three items tagged 30 are told apart by title.
std::shared_ptr<Menu> NestedMenus() {
  auto bar = Menu::Create("bar");
  auto file = Tagged(1, "File");
  auto file_menu = Menu::Create("File");
  file_menu->Append(Tagged(10, "Open"));
  auto recent = Tagged(11, "Recent");
  auto recent_menu = Menu::Create("Recent");
  recent_menu->Append(Tagged(30, "deep"));
  recent->set_submenu(recent_menu);
  file_menu->Append(recent);
  file->set_submenu(file_menu);
  auto edit = Tagged(2, "Edit");
  auto edit_menu = Menu::Create("Edit");
  edit_menu->Append(Tagged(30, "edit"));
  edit->set_submenu(edit_menu);
  bar->Append(file);
  bar->Append(edit);
  return bar;
}

TEST(MenuModelTest, LookupSearchesTopLevelFirstThenDepthFirst) {
  auto bar = NestedMenus();
  EXPECT_EQ(FindItemByTag(*bar, 30)->title(), "deep");  // File's subtree comes before Edit
  bar->Append(Tagged(30, "top"));
  EXPECT_EQ(FindItemByTag(*bar, 30)->title(), "top");
  EXPECT_EQ(FindItemByTag(*bar, 10)->title(), "Open");
  EXPECT_EQ(FindItemByTag(*bar, 99), nullptr);

  auto dock = Menu::Create("dock");
  dock->Append(Tagged(10, "dock open"));
  dock->Append(Tagged(50, "dock only"));
  EXPECT_EQ(FindCommandItem({bar, dock}, 10)->title(), "Open");
  EXPECT_EQ(FindCommandItem({nullptr, bar, dock}, 50)->title(), "dock only");
  EXPECT_EQ(FindCommandItem({dock, bar}, 10)->title(), "dock open");
}

TEST(MenuModelTest, InsertOutsideTheItemsAppendsAndRemoveOutsideDoesNothing) {
  auto menu = Menu::Create();
  menu->Insert(Tagged(1), 5);
  menu->Insert(Tagged(2), -1);
  menu->Insert(Tagged(3), 0);
  menu->Insert(Tagged(4), -7);
  std::vector<int32_t> tags;
  for (const auto& item : menu->items()) tags.push_back(item->tag());
  EXPECT_EQ(tags, (std::vector<int32_t>{3, 1, 2, 4}));
  menu->RemoveAt(4);
  menu->RemoveAt(-1);
  EXPECT_EQ(menu->item_count(), 4);
}

TEST(MenuModelTest, AnItemBelongsToOneMenu) {
  auto first = Menu::Create();
  auto second = Menu::Create();
  auto item = Tagged(7);
  first->Append(item);
  second->Append(item);
  EXPECT_EQ(first->item_count(), 0);
  EXPECT_EQ(item->menu(), second.get());
  second.reset();
  EXPECT_EQ(item->menu(), nullptr);
}

std::vector<bool> States(const Menu& menu) {
  std::vector<bool> states;
  for (const auto& item : menu.items()) states.push_back(item->checked());
  return states;
}

TEST(MenuModelTest, RadioGroupsSkipWhatTheMenuDoesNotHave) {
  auto menu = Menu::Create();
  for (int32_t tag : {100, 101, 102, 101}) menu->Append(Tagged(tag));
  menu->ItemAt(3)->set_checked(true);

  UpdateRadioGroupByIndex(*menu, 1, 2, 2);
  EXPECT_EQ(States(*menu), (std::vector<bool>{false, false, true, true}));
  UpdateRadioGroupByIndex(*menu, -5, 99, 0);
  EXPECT_EQ(States(*menu), (std::vector<bool>{true, false, false, false}));
  UpdateRadioGroupByIndex(*menu, 2147483640, 2147483647, 2147483647);  // nothing, and it ends
  EXPECT_EQ(States(*menu), (std::vector<bool>{true, false, false, false}));

  // By tag: only the first item of each tag; the range may be huge.
  UpdateRadioGroupByTag(*menu, -2147483647 - 1, 2147483647, 101);
  EXPECT_EQ(States(*menu), (std::vector<bool>{false, true, false, false}));
  UpdateRadioGroupByTag(*menu, 102, 500, 102);
  EXPECT_EQ(States(*menu), (std::vector<bool>{false, true, true, false}));
}

TEST(MenuModelTest, DescriptionsFollowTheReadRules) {
  auto item = Tagged(5, "Fish & Chips");
  item->set_key_equivalent(u'q', kMenuModifierCommand);
  item->set_checked(true);
  MenuItemDescription read = DescribeItem(*item);
  EXPECT_EQ(*read.title, "Fish && Chips");
  EXPECT_EQ(*read.tag, 5);
  EXPECT_TRUE(*read.enabled);
  EXPECT_TRUE(read.checked.value_or(false));
  EXPECT_FALSE(read.radio.has_value());
  EXPECT_EQ(Narrow(*read.shortcut), "x+q");

  MenuItemDescription separator = DescribeItem(*MenuItem::CreateSeparator());
  EXPECT_TRUE(separator.separator);
  EXPECT_EQ(*separator.tag, 0);
  EXPECT_FALSE(separator.title || separator.enabled || separator.shortcut);

  auto untitled = MenuItem::Create();
  EXPECT_FALSE(DescribeItem(*untitled).title.has_value());
  EXPECT_FALSE(DescribeItem(*untitled).shortcut.has_value());

  // An item with a submenu reads the submenu's title.
  auto holder = Tagged(6, "item title");
  holder->set_submenu(Menu::Create("sub & title"));
  EXPECT_EQ(*DescribeItem(*holder).title, "sub && title");
}

TEST(MenuModelTest, WritingADescriptionSetsOnlyWhatItHas) {
  auto item = MenuItem::Create();
  item->set_checked(true);
  MenuItemDescription description;
  description.title = "&Quit";
  ApplyDescription(*item, description);
  EXPECT_EQ(item->tag(), -1);  // absent tag
  EXPECT_EQ(item->action(), MenuItemAction::kMenuCommand);
  EXPECT_EQ(item->title(), "Quit");
  EXPECT_TRUE(item->checked());  // untouched
  EXPECT_EQ(item->key_equivalent(), 0);

  description.tag = 0;
  description.checked = false;
  description.radio = true;
  description.enabled = false;
  description.shortcut = u"xs+0x41";
  ApplyDescription(*item, description);
  EXPECT_EQ(item->tag(), -1);
  EXPECT_FALSE(item->checked());
  EXPECT_TRUE(item->radio());
  EXPECT_FALSE(item->enabled());
  EXPECT_EQ(item->key_equivalent(), u'A');
  EXPECT_EQ(item->modifier_mask(), kMenuModifierCommand | kMenuModifierShift);

  // A host action stays what it is.
  auto quit = MenuItem::Create("Quit");
  quit->set_host_action("quit");
  ApplyDescription(*quit, description);
  EXPECT_EQ(quit->action(), MenuItemAction::kHost);
}

TEST(MenuModelTest, UpdateSnapshotAndInPlaceUpdate) {
  auto menu = Menu::Create();
  auto with_submenu = Tagged(3, "Sub");
  auto submenu = Menu::Create("Sub");
  with_submenu->set_submenu(submenu);
  menu->Append(Tagged(1, "one"));
  menu->Append(MenuItem::CreateSeparator());
  menu->Append(Tagged(-1, "untagged"));
  menu->Append(Tagged(0, "zero"));
  menu->Append(with_submenu);
  std::vector<MenuItemDescription> snapshot = MenuUpdateSnapshot(*menu);
  ASSERT_EQ(snapshot.size(), 2u);
  EXPECT_EQ(*snapshot[0].tag, 1);
  EXPECT_EQ(*snapshot[1].tag, 3);

  std::vector<MenuItemDescription> updates(4);
  updates[0].tag = 1;
  updates[0].title = "One &again";
  updates[0].enabled = false;
  updates[1].tag = -1;  // refused
  updates[1].title = "changed";
  updates[2].separator = true;  // refused
  updates[2].tag = 3;
  updates[3].tag = 3;
  updates[3].title = "Renamed";
  ApplyMenuUpdate(*menu, updates);
  EXPECT_EQ(menu->ItemAt(0)->title(), "One again");
  EXPECT_FALSE(menu->ItemAt(0)->enabled());
  EXPECT_EQ(menu->ItemAt(2)->title(), "untagged");
  EXPECT_EQ(menu->ItemAt(4)->submenu(), submenu);  // the submenu stays
  EXPECT_EQ(menu->ItemAt(4)->title(), "Renamed");
  EXPECT_EQ(*DescribeItem(*menu->ItemAt(4)).title, "Renamed");  // reads the submenu's title

  EXPECT_TRUE(EnableItemByTag(*menu, 1, true));
  EXPECT_TRUE(menu->ItemAt(0)->enabled());
  EXPECT_FALSE(EnableItemByTag(*menu, 42, true));
  EXPECT_TRUE(MenuUpdateSnapshot(*Menu::Create()).empty());
}

class CountingObserver : public MenuObserver {
 public:
  void OnMenuChanged(Menu& menu) override {
    ++changes;
    last = &menu;
  }
  int changes = 0;
  Menu* last = nullptr;
};

TEST(MenuModelTest, ObserversHearEveryVisibleChangeOfTheirMenu) {
  auto menu = Menu::Create();
  auto submenu = Menu::Create("sub");
  CountingObserver observer;
  CountingObserver sub_observer;
  menu->AddObserver(&observer);
  submenu->AddObserver(&sub_observer);

  auto item = Tagged(1, "a");
  menu->Append(item);
  item->set_title("b");
  item->set_enabled(false);
  item->set_checked(true);
  item->set_radio(true);
  item->set_key_equivalent(u'k', 0);
  item->set_title("b");  // no change, no call
  EXPECT_EQ(observer.changes, 6);
  item->set_submenu(submenu);
  EXPECT_EQ(observer.changes, 7);

  submenu->Append(Tagged(2));
  EXPECT_EQ(sub_observer.changes, 1);
  EXPECT_EQ(sub_observer.last, submenu.get());
  EXPECT_EQ(observer.changes, 7);  // each menu has observers of its own

  menu->RemoveObserver(&observer);
  menu->RemoveAll();
  EXPECT_EQ(observer.changes, 7);
}

class RecordingHandler : public MenuActionHandler {
 public:
  void HandleMenuAction(const MenuItem& item) override { log.push_back(item.tag()); }
  void HandleHostAction(const std::string& action) override { hosts.push_back(action); }
  std::vector<int32_t> log;
  std::vector<std::string> hosts;
};

class RecordingTarget : public MenuActionTarget {
 public:
  void MenuItemChosen(const MenuItem& item) override { log.push_back(item.tag()); }
  std::vector<int32_t> log;
};

TEST(MenuModelTest, ChosenItemsRunTheirAction) {
  RecordingHandler handler;
  SetMenuActionHandler(&handler);
  auto target = std::make_shared<RecordingTarget>();

  auto command = Tagged(500);
  command->set_action(MenuItemAction::kMenuCommand);
  auto host = Tagged(0);
  host->set_host_action("about");
  auto own = Tagged(8);
  own->set_target(target);
  auto disabled = Tagged(9);
  disabled->set_action(MenuItemAction::kMenuCommand);
  disabled->set_enabled(false);
  for (const auto& item : {command, host, own, disabled, MenuItem::CreateSeparator()}) {
    PerformMenuItemAction(*item);
  }
  EXPECT_EQ(handler.log, std::vector<int32_t>{500});
  EXPECT_EQ(handler.hosts, std::vector<std::string>{"about"});
  EXPECT_EQ(target->log, std::vector<int32_t>{8});

  target.reset();  // a target that has gone is not called
  PerformMenuItemAction(*own);
  SetMenuActionHandler(nullptr);
  PerformMenuItemAction(*command);
  EXPECT_EQ(handler.log, std::vector<int32_t>{500});
}

}  // namespace
}  // namespace nimbral

namespace nimbral {
namespace {

// Counts change notifications.
struct ChangeCounter : MenuObserver {
  void OnMenuChanged(Menu&) override { ++changes; }
  int changes = 0;
};

TEST(MenuModelTest, BatchInsertAndRemoveByTagsKeepTheOneByOneResult) {
  auto menu = Menu::Create();
  ChangeCounter observer;
  menu->AddObserver(&observer);
  std::vector<std::shared_ptr<MenuItem>> items;
  for (int32_t tag : {1, 2, 2, 3, 2}) {
    items.push_back(MenuItem::Create("t" + std::to_string(tag)));
    items.back()->set_tag(tag);
  }
  menu->InsertItems({items[0], items[1], nullptr}, -1);
  menu->InsertItems({items[2], items[3], items[4]}, 1);
  auto tags = [&menu] {
    std::string out;
    for (const auto& item : menu->items()) out += std::to_string(item->tag());
    return out;
  };
  EXPECT_EQ(tags(), "12322");
  EXPECT_EQ(observer.changes, 2);
  EXPECT_EQ(items[4]->menu(), menu.get());
  // Two deletes of tag 2 take its first two items; tags no item has are skipped.
  menu->RemoveFirstItemsWithTags({2, 9, 2});
  EXPECT_EQ(tags(), "132");
  EXPECT_EQ(items[2]->menu(), nullptr);
  EXPECT_EQ(items[4]->menu(), nullptr);
  EXPECT_EQ(items[1]->menu(), menu.get());
  EXPECT_EQ(observer.changes, 3);
  menu->RemoveFirstItemsWithTags({7});
  EXPECT_EQ(observer.changes, 3);  // nothing removed, nothing told
  menu->RemoveObserver(&observer);
}

// Every whole-menu operation on a menu far larger than any page builds: each
// is one pass over the items, so this runs in well under a second, where a
// look-up per item (as radio groups by tag once did) would take hours.
TEST(MenuModelTest, WholeMenuOperationsStayLinearOnHugeMenus) {
  constexpr int32_t kCount = 400000;
  auto menu = Menu::Create();
  std::vector<std::shared_ptr<MenuItem>> items;
  items.reserve(kCount);
  for (int32_t i = 0; i < kCount; ++i) {
    items.push_back(MenuItem::Create());
    items.back()->set_tag(i + 1);
  }
  menu->InsertItems(items, 0);
  ASSERT_EQ(menu->item_count(), kCount);

  UpdateRadioGroupByTag(*menu, 1, kCount, kCount);
  EXPECT_TRUE(menu->ItemAt(kCount - 1)->checked());
  UpdateRadioGroupByIndex(*menu, 0, kCount - 1, 0);
  EXPECT_TRUE(menu->ItemAt(0)->checked());
  EXPECT_FALSE(menu->ItemAt(kCount - 1)->checked());

  std::vector<MenuItemDescription> updates = MenuUpdateSnapshot(*menu);
  for (auto& description : updates) description.enabled = false;
  ApplyMenuUpdate(*menu, updates);
  EXPECT_FALSE(menu->HasEnabledItem());

  std::vector<int32_t> tags;
  for (int32_t i = kCount; i >= 2; --i) tags.push_back(i);
  menu->RemoveFirstItemsWithTags(tags);
  ASSERT_EQ(menu->item_count(), 1);
  EXPECT_EQ(menu->ItemAt(0)->tag(), 1);
  menu->RemoveAll();
}

}  // namespace
}  // namespace nimbral
