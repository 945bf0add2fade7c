#include "core/TrayMenuLayout.h"

#include <gtest/gtest.h>

namespace nimbral {
namespace {

std::shared_ptr<MenuItem> Item(const std::string& title, MenuItemDescription description = {}) {
  auto item = MenuItem::Create(title);
  description.tag = description.tag.value_or(1);
  ApplyDescriptionExceptTitle(*item, description);
  return item;
}

const std::vector<TrayHostEntry> kHost = {{7, "Show App"}, {8, "Quit"}};

TEST(TrayMenuLayout, EntriesCarryTheMenuExportProperties) {
  auto menu = Menu::Create();
  MenuItemDescription on, off, radio, disabled;
  on.checked = true;
  off.checked = false;
  radio.radio = true;
  disabled.enabled = false;
  menu->Append(Item("Plain_name"));
  menu->Append(Item("On", on));
  menu->Append(Item("Off", off));
  menu->Append(Item("Radio", radio));
  menu->Append(MenuItem::CreateSeparator());
  menu->Append(Item("Disabled", disabled));
  auto holder = Item("");
  auto submenu = Menu::Create("Sub");
  submenu->Append(Item("Inner"));
  holder->set_submenu(submenu);
  menu->Append(holder);

  TrayMenuLayout layout;
  TrayMenuEntry root = layout.Build(*menu, kHost);
  ASSERT_EQ(root.children.size(), 10u);
  const auto& c = root.children;
  EXPECT_EQ(c[0].label, "Plain__name");
  EXPECT_EQ(c[0].toggle_type, "");
  EXPECT_EQ(c[1].toggle_type, "checkmark");
  EXPECT_EQ(c[1].toggle_state, 1);
  // Checkable but off: still a check item, so it does not look plain.
  EXPECT_EQ(c[2].toggle_type, "checkmark");
  EXPECT_EQ(c[2].toggle_state, 0);
  EXPECT_EQ(c[3].toggle_type, "radio");
  EXPECT_TRUE(c[4].separator);
  EXPECT_FALSE(c[5].enabled);
  EXPECT_EQ(c[6].label, "Sub");
  ASSERT_TRUE(c[6].has_submenu);
  EXPECT_EQ(c[6].children.at(0).label, "Inner");
  // The host's entries after a separator, with actions.
  EXPECT_TRUE(c[7].separator);
  EXPECT_EQ(c[8].label, "Show App");
  EXPECT_EQ(layout.HostActionFor(c[8].id), 7);
  EXPECT_EQ(layout.HostActionFor(c[9].id), 8);
  EXPECT_EQ(layout.ItemFor(c[6].children[0].id), submenu->ItemAt(0));
  EXPECT_EQ(TrayMenuLayout::Find(root, c[6].children[0].id)->label, "Inner");
  EXPECT_EQ(TrayMenuLayout::Find(root, 99999), nullptr);
}

TEST(TrayMenuLayout, NumbersStayWithTheirItemsAndAreNeverReused) {
  auto menu = Menu::Create();
  menu->Append(Item("A"));
  menu->Append(Item("B"));
  TrayMenuLayout layout;
  TrayMenuEntry first = layout.Build(*menu, kHost);
  int32_t a = first.children[0].id;
  int32_t b = first.children[1].id;
  EXPECT_GE(a, TrayMenuLayout::kFirstItemId);

  menu->RemoveAt(0);
  menu->Append(Item("C"));
  TrayMenuEntry second = layout.Build(*menu, kHost);
  EXPECT_EQ(second.children[0].id, b);
  EXPECT_NE(second.children[1].id, a);
  // An event for the removed item finds nothing.
  EXPECT_EQ(layout.ItemFor(a), nullptr);
  EXPECT_EQ(layout.HostActionFor(a), 0);
}

TEST(TrayMenuLayout, AnEmptyMenuHasOnlyTheHostEntries) {
  auto menu = Menu::Create();
  TrayMenuLayout layout;
  TrayMenuEntry root = layout.Build(*menu, kHost);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].label, "Show App");
}

TEST(TrayTexts, ToolTipAndBadgeFollowTheUnreadCount) {
  struct Case {
    const char* text;
    int32_t count;
    const char* tool_tip;
    const char* badge;
  };
  const Case cases[] = {
      {"", 0, "", ""},
      {"1", 1, "1 unread message", "1"},
      {"7 new", 7, "7 unread messages", "7"},
      {"250", 250, "250 unread messages", "99+"},
      {"0", 0, "", ""},
      {"0 new", 0, "", ""},
      {"-3", -3, "", ""},
      {"-x", 0, "-x", "-x"},
      {"  new!  ", 0, "new!", "new"},
      {"\xC3\xA9t\xC3\xA9s", 0, "\xC3\xA9t\xC3\xA9s", "\xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrayToolTipText(c.text, c.count), c.tool_tip) << c.text;
    EXPECT_EQ(TrayBadgeLabel(c.text, c.count), c.badge) << c.text;
  }
}

}  // namespace
}  // namespace nimbral
