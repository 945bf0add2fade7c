// Menu objects from page script: every member, its results and its errors.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/AppObject.h"
#include "api/EventObject.h"
#include "api/MenuObject.h"
#include "api/ScriptInstaller.h"
#include "bridge/host/BridgeHost.h"
#include "core/ApplicationMenus.h"
#include "core/CommandLine.h"
#include "tests/js/JsTestPage.h"

namespace nimbral {
namespace {

using testing_js::JsTestPage;

// script is evaluated on the page, and expected is what Eval returns: JSON for values, undefined,
// or "throws: " plus the error message.
struct ScriptCase {
  const char* script;
  const char* expected;
};

// Fixture that gives each menu test a new page and resets both menu singletons before and after,
// so no menu state carries over between tests.
class MenuObjectScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandLine::Init(1, std::vector<const char*>{"nimbral"}.data());
    BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
    // Runs before the page is built so that the page's app.menu and app.dockMenu start empty.
    ApplicationMenus::GetInstance()->ResetForTesting();
    MenuObject::ResetForTesting();
    page_ = std::make_unique<JsTestPage>();
  }
  void TearDown() override {
    page_.reset();
    ApplicationMenus::GetInstance()->ResetForTesting();
    MenuObject::ResetForTesting();
  }

  // Every case runs on the same page in order, so variables such as m set in one case are used by
  // the later ones.
  void ExpectCases(const std::vector<ScriptCase>& cases) {
    for (const ScriptCase& c : cases) EXPECT_EQ(page_->Eval(c.script), c.expected) << c.script;
  }

  std::unique_ptr<JsTestPage> page_;
};

// Twelve keys; each read of app.menu yields a new wrapper (hence false), yet a write through an
// old wrapper a still reaches the same menu.
TEST_F(MenuObjectScriptTest, TheTableHasTwelveMembers) {
  ExpectCases({
      {"Object.keys(app.menu).sort().join()",
       "\"deleteItemByIndex,deleteItemByTag,icon,insertItemByIndex,insertItemByTag,itemByIndex,"
       "itemByTag,itemCount,items,update,updateRadioGroupByIndex,updateRadioGroupByTag\""},
      {"app.menu === app.menu", "false"},
      {"var a = app.menu; a.items = [{title: 'x', tag: 7}]; app.menu.itemCount", "1"},
      {"app.menu.items", "[{\"title\":\"x\",\"tag\":7,\"enabled\":true}]"},
  });
}

// Writing a description and reading it back: a single & is dropped ("&Chips" gives "Chips") while
// && stays; a separator keeps no title and gets tag 0; an empty object gets tag -1. An empty or
// out-of-range shortcut shows as "+?", a hex code 0x41 shows as "A", and modifier letters come
// back reordered ("osxc" gives "cxso"). Without an index each insert goes to the end, which puts
// the Quit item at index 3 and the count at 8; checked: false is not stored, so it reads back
// undefined.
TEST_F(MenuObjectScriptTest, DescriptionsReadAndWrite) {
  ExpectCases({
      {"var m = app.dockMenu; m.items", "null"},
      {"m.insertItemByIndex({title: 'Fish && &Chips', tag: 5, shortcut: 'x+q', checked: true, "
       "radio: true, enabled: false})",
       "{\"title\":\"Fish && Chips\",\"tag\":5,\"enabled\":false,\"checked\":true,\"radio\":true,"
       "\"shortcut\":\"x+q\"}"},
      {"m.insertItemByIndex({separator: true, title: 'ignored', tag: 9})",
       "{\"separator\":true,\"tag\":0}"},
      {"m.insertItemByIndex({})", "{\"tag\":-1,\"enabled\":true}"},
      {"m.insertItemByIndex({tag: 0, title: '&Quit', shortcut: ''}).shortcut", "\"+?\""},
      {"m.itemByIndex(3).title", "\"Quit\""},
      {"m.insertItemByIndex({tag: 6, shortcut: 'xs+0x41', checked: false}).shortcut", "\"xs+A\""},
      {"m.insertItemByIndex({tag: 8, shortcut: '0x100000041'}).shortcut", "\"+?\""},
      {"m.insertItemByIndex({tag: 10, shortcut: 'q'}).shortcut", "\"+q\""},
      {"m.insertItemByIndex({tag: 11, shortcut: 'osxc+k'}).shortcut", "\"cxso+k\""},
      {"m.itemCount", "8"},
      {"m.itemByTag(6).checked", "undefined"},
  });
}

// A wrong number of arguments and a wrong argument type give different messages; a non-integer
// such as 1.5 and an explicit undefined count as the wrong type.
TEST_F(MenuObjectScriptTest, ArgumentErrors) {
  const char* count = "throws: invalid argument count";
  const char* type = "throws: invalid argument type";
  std::vector<ScriptCase> cases = {
      {"app.menu.deleteItemByIndex()", count},
      {"app.menu.deleteItemByIndex(1, 2)", count},
      {"app.menu.deleteItemByIndex('1')", type},
      {"app.menu.deleteItemByIndex([1])", type},
      {"app.menu.deleteItemByIndex(1.5)", type},
      {"app.menu.deleteItemByTag()", count},
      {"app.menu.deleteItemByTag('a')", type},
      {"app.menu.itemByIndex()", count},
      {"app.menu.itemByIndex(null)", type},
      {"app.menu.itemByTag(1, 2)", count},
      {"app.menu.itemByTag({})", type},
      {"app.menu.update()", count},
      {"app.menu.update(5)", type},
      {"app.menu.update('x')", type},
      {"app.menu.insertItemByIndex()", count},
      {"app.menu.insertItemByIndex({}, 1, 2)", count},
      {"app.menu.insertItemByIndex('x')", type},
      {"app.menu.insertItemByIndex({}, 'x')", type},
      {"app.menu.insertItemByIndex({}, undefined)", type},
      {"app.menu.insertItemByTag(7)", type},
      {"app.menu.insertItemByTag({}, 1.5)", type},
      {"app.menu.updateRadioGroupByIndex(1, 2)", count},
      {"app.menu.updateRadioGroupByIndex(1, 2, '3')", type},
      {"app.menu.updateRadioGroupByTag(1, 2, 3, 4)", count},
      {"app.menu.updateRadioGroupByTag(1, null, 3)", type},
  };
  ExpectCases(cases);
  // None of the refused calls added an item.
  EXPECT_EQ(page_->Eval("app.menu.itemCount"), "0");
}

// Trace of the tags: after the first write the menu is 1,2,3 (the string 'no' is skipped); then 4
// goes in at 0, 5 goes past the end, 6,8 go in at index 1 (the 7 becomes null and is not
// inserted), 9,10 go in before tag 3, and an unknown tag or no tag appends 11 and 12. Reads accept
// -1 as the last item but not -2; an index array keeps a slot for each number and drops
// non-numbers. Deletes ignore indexes and tags that do not match.
TEST_F(MenuObjectScriptTest, IndexesTagsAndArrays) {
  ExpectCases({
      {"var m = app.menu; m.items = [{title: 'a', tag: 1}, {title: 'b', tag: 2}, 'no', "
       "{title: 'c', tag: 3}]; m.itemCount",
       "3"},
      // Inserts: by index, past the end, -1, arrays in order, by tag.
      {"m.insertItemByIndex({title: 'first', tag: 4}, 0).title", "\"first\""},
      {"m.insertItemByIndex({title: 'far', tag: 5}, 99).title", "\"far\""},
      {"m.insertItemByIndex([{title: 'x', tag: 6}, 7, {title: 'y', tag: 8}], 1)",
       "[{\"title\":\"x\",\"tag\":6,\"enabled\":true},null,{\"title\":\"y\",\"tag\":8,"
       "\"enabled\":true}]"},
      {"m.insertItemByTag([{title: 'p', tag: 9}, {title: 'q', tag: 10}], 3).length", "2"},
      {"m.insertItemByTag({title: 'nowhere', tag: 11}, 12345).tag", "11"},
      {"m.insertItemByTag({title: 'end', tag: 12}).tag", "12"},
      {"m.items.map(function (i) { return i.tag; }).join()", "\"4,6,8,1,2,9,10,3,5,11,12\""},
      // Reads.
      {"m.itemByIndex(-1).title", "\"end\""},
      {"m.itemByIndex(11)", "undefined"},
      {"m.itemByIndex(-2)", "undefined"},
      {"m.itemByIndex([0, 'x', 99, 1]).length", "3"},
      {"m.itemByIndex([0, 'x', 99, 1])[1]", "undefined"},
      {"m.itemByTag(0)", "undefined"},
      {"m.itemByTag(-1)", "undefined"},
      {"m.itemByTag([2, 'z', 3]).map(function (i) { return i.title; }).join()", "\"b,c\""},
      // Deletes.
      {"m.deleteItemByIndex(-1); m.deleteItemByIndex(50); m.deleteItemByIndex(-3); m.itemCount",
       "10"},
      {"m.deleteItemByTag([4, 'x', 6]); m.deleteItemByTag(0); m.deleteItemByTag(77); m.itemCount",
       "8"},
      {"m.items.map(function (i) { return i.tag; }).join()", "\"8,1,2,9,10,3,5,11\""},
  });
}

// update finds the item by its tag and rewrites it: a submenu given as a menu object is copied
// from that menu's items, a submenu value of 5 leaves the item unchanged, and leaving out submenu
// removes it. With separator set, or with a missing or unknown tag, the title is not changed or
// undefined is returned; an array gives one result per item it changed and null for a non-object.
TEST_F(MenuObjectScriptTest, UpdateRebuildsItemsAndSubmenus) {
  ExpectCases({
      {"var m = app.menu; m.items = [{title: 'File', tag: 1, submenu: [{title: 'Open', tag: 10}, "
       "{separator: true}, {title: 'Recent', tag: 11, submenu: [{title: 'doc', tag: 30}]}]}]; "
       "m.itemByTag(1).submenu.items.length",
       "3"},
      {"m.itemByTag(1).submenu.itemByTag(11).submenu.itemByIndex(0).title", "\"doc\""},
      {"var s = m.itemByTag(1).submenu; s.deleteItemByTag(10); m.itemByTag(1).submenu.itemCount",
       "2"},
      // A menu object as submenu: its items are copied.
      {"var other = app.dockMenu; other.items = [{title: 'd1', tag: 40}]; "
       "m.update({tag: 1, title: 'Other', submenu: other}).submenu.items[0].title",
       "\"d1\""},
      {"m.itemByTag(1).title", "\"Other\""},
      // A value that is no submenu changes neither submenu nor title.
      {"m.update({tag: 1, title: 'Ignored', submenu: 5}).title", "\"Other\""},
      // Without submenu the item loses it.
      {"var u = m.update({tag: 1, title: 'Plain'}); [u.title, typeof u.submenu].join()",
       "\"Plain,undefined\""},
      {"m.update({tag: 1, separator: true, title: 'x'}).title", "\"Plain\""},
      {"m.update({tag: 99, title: 'x'})", "undefined"},
      {"m.update({title: 'no tag'})", "undefined"},
      {"m.update([{tag: 1, title: 'A'}, 3, {tag: 2}])",
       "[{\"title\":\"A\",\"tag\":1,\"enabled\":true},null]"},
  });
}

// Each update copies m, with its current depth, into item 1 of m, so the depth grows by one per
// pass; the pass with index 32 throws and leaves the depth at 32. Every later way of setting items
// is expected to reject the whole nested value, so app.menu keeps only 'keep'. The 40-level
// literal is rejected by the bridge before the menu code sees it.
TEST_F(MenuObjectScriptTest, SubmenusNestingPastTheLimitThrowAndChangeNothing) {
  const char* too_deep = "throws: menu limit: submenus may nest at most 32 levels";
  ExpectCases({
      // A menu copied into its own item again and again: the 33rd level throws.
      {"var m = app.dockMenu; m.items = [{title: 'a', tag: 1}]; var failed = -1, why = ''; "
       "for (var i = 0; i < 200 && failed < 0; i++) { try { m.update({tag: 1, title: 'a', "
       "submenu: m}); } catch (e) { failed = i; why = String(e.message || e); } } "
       "var depth = 0, s = m; while (s && s.itemByTag(1) && s.itemByTag(1).submenu) "
       "{ s = s.itemByTag(1).submenu; depth++; } [failed, depth, why].join()",
       "\"32,32,menu limit: submenus may nest at most 32 levels\""},
      // Every way of giving a menu items refuses the chain whole.
      {"app.menu = [{title: 'keep', tag: 7}]; app.menu.items = [{tag: 5, submenu: m}]", too_deep},
      {"app.menu.insertItemByIndex([{tag: 6}, {tag: 5, submenu: m}], 0)", too_deep},
      {"app.menu.insertItemByTag({tag: 5, submenu: m}, 7)", too_deep},
      {"app.menu.update({tag: 7, submenu: [{tag: 8, submenu: m}]})", too_deep},
      {"app.menu = [{tag: 5, submenu: m}]", too_deep},
      {"app.menu.items.map(function (i) { return i.title + i.tag + !!i.submenu; }).join()",
       "\"keep7false\""},
      // One level less is built.
      {"app.menu.update({tag: 7, submenu: m.itemByTag(1).submenu.items}).tag", "7"},
      // A literal deeper than the bridge carries is refused with the bridge's own word.
      {"var d = {title: 'x', tag: 2}; for (var j = 0; j < 40; j++) d = {title: 'x', tag: 2, "
       "submenu: [d]}; app.menu.items = [d]; app.menu.itemCount",
       "throws: bridge limit: a value may nest at most 32 levels"},
  });
}

// Radio groups are ranges: by index 0..5 checks index 2 and clears the rest; by tag 1..2 checks
// tag 1 and clears tag 2, while tag 3 is outside the range and stays checked. The icon is shared
// by all wrappers of a menu and a non-string clears it; itemCount ignores writes, and a non-array
// items clears the menu.
TEST_F(MenuObjectScriptTest, RadioGroupsIconAndItemsWrites) {
  ExpectCases({
      {"var m = app.menu; m.items = [{tag: 1}, {tag: 2, checked: true}, {tag: 3}]; "
       "m.updateRadioGroupByIndex(0, 5, 2); "
       "m.items.map(function (i) { return !!i.checked; }).join()",
       "\"false,false,true\""},
      {"m.updateRadioGroupByTag(1, 2, 1); m.items.map(function (i) { return !!i.checked; }).join()",
       "\"true,false,true\""},
      {"m.updateRadioGroupByTag(2147483647, -5, 1); m.itemCount", "3"},
      {"m.icon", "\"\""},
      {"m.icon = 'star.png'; app.menu.icon", "\"star.png\""},
      {"m.icon = 5; m.icon", "\"\""},
      {"m.itemCount = 7; m.itemCount", "3"},
      {"m.items = 'nonsense'; m.items", "null"},
  });
}

// Assigning an array sets the items; assigning another menu object copies its items and its icon;
// a number is ignored, and null empties the menu.
TEST_F(MenuObjectScriptTest, MenuAssignment) {
  ExpectCases({
      {"app.menu = [{title: 'a', tag: 1}, {title: 'b', tag: 2}]; app.menu.itemCount", "2"},
      {"var d = app.dockMenu; d.items = [{title: 'z', tag: 9}]; d.icon = 'i'; app.menu = d; "
       "[app.menu.itemCount, app.menu.icon, app.menu.itemByIndex(0).title].join()",
       "\"1,i,z\""},
      // The same menu: only the icon is copied, the items stay.
      {"var self = app.menu; self.icon = 'again'; app.menu = self; app.menu.itemCount", "1"},
      {"app.menu = 42; app.menu.itemCount", "1"},
      {"app.menu = null; app.menu.itemCount", "0"},
  });
}

// The command lookup finds items of app.menu, but finds items of a standalone popup only while
// that popup is being tracked.
TEST_F(MenuObjectScriptTest, TrackedMenusAreFoundByTheCommandLookup) {
  page_->Eval("app.menu = [{title: 'main', tag: 500}]");
  std::shared_ptr<Menu> popup_menu = Menu::Create();
  CefRefPtr<MenuObject> popup = MenuObject::Create(popup_menu);
  auto item = MenuItem::Create("popup");
  item->set_tag(600);
  popup_menu->Append(item);

  EXPECT_EQ(FindMenuCommandItem(500)->title(), "main");
  EXPECT_EQ(FindMenuCommandItem(600), nullptr);
  popup->StartTracking();
  EXPECT_TRUE(popup->tracking());
  EXPECT_EQ(FindMenuCommandItem(600)->title(), "popup");
  // A second StartTracking on the same popup must not add a second entry to TrackedMenus.
  popup->StartTracking();  // again: still one entry
  EXPECT_EQ(MenuObject::TrackedMenus().size(), 1u);
  ASSERT_NE(popup_menu->delegate(), nullptr);

  // Closing ends the tracking only in a later main-loop step.
  popup_menu->delegate()->MenuDidClose(*popup_menu);
  // Right after MenuDidClose the item is still found; only PumpHostIdle removes the entry, takes
  // the popup out of tracking and clears its delegate.
  EXPECT_EQ(FindMenuCommandItem(600)->title(), "popup");
  testing_js::PumpHostIdle();
  EXPECT_EQ(FindMenuCommandItem(600), nullptr);
  EXPECT_FALSE(popup->tracking());
  EXPECT_EQ(popup_menu->delegate(), nullptr);
}

}  // namespace
}  // namespace nimbral
