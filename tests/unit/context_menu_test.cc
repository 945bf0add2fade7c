// The page context menu: default items for each kind of request, the
// commands by tag, and when the menu shows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/AppContextMenu.h"
#include "api/MenuObject.h"
#include "engine/BrowserCommands.h"
#include "platform/MenuPlatform.h"
#include "tests/fakes/FakeEngine.h"
#include "tests/fakes/FakeExternalBrowser.h"
#include "tests/fakes/InlineFileThread.h"

namespace nimbral {
namespace {

// Each item as "title(tag)", "-" for a separator; disabled items end in "!".
std::string Describe(const Menu& menu) {
  std::string out;
  for (const auto& item : menu.items()) {
    if (!out.empty()) out += " ";
    if (item->is_separator()) {
      out += "-";
      continue;
    }
    out += item->title() + "(" + std::to_string(item->tag()) + ")";
    if (!item->enabled()) out += "!";
  }
  return out;
}

const int kPage = kContextMenuPage;
const int kLink = kContextMenuLink;
const int kImage = kContextMenuImage;
const int kSelection = kContextMenuSelection;
const int kEditable = kContextMenuEditable;
const int kAllEdits = 0x7F | kContextMenuCanGoBack | kContextMenuCanGoForward;

TEST(AppContextMenuTest, DefaultItemsForEachKindOfRequest) {
  const std::string nav = "Back(9) Forward(10) Reload(12) - Print(40005) View Source(40006)";
  const std::string nav_off = "Back(9)! Forward(10)! Reload(12) - Print(40005) View Source(40006)";
  const std::string edit_on =
      "Undo(40001) Redo(40002) - Cut(13) Copy(8) Paste(14) Delete(40003) - Select All(40004)";
  const std::string edit_off =
      "Undo(40001)! Redo(40002)! - Cut(13)! Copy(8)! Paste(14)! Delete(40003)! - Select "
      "All(40004)!";
  struct {
    int type;
    int edit;
    std::string expected;
  } cases[] = {
      {kPage, 0, nav_off},
      {kPage, kAllEdits, nav},
      {kPage | kLink, 0, "Copy Link(3) Open Link(1) - " + nav_off},
      {kPage | kImage, 0, "Open Image(4) - " + nav_off},
      {kPage | kLink | kImage, 0, "Copy Link(3) Open Link(1) - Open Image(4) - " + nav_off},
      {kPage | kSelection, kContextMenuCanCopy, "Copy Selection(8) - " + nav_off},
      {kSelection, 0, "Copy Selection(8)!"},
      {kPage | kEditable, 0, edit_off + " - " + nav_off},
      {kPage | kEditable | kSelection, kAllEdits, edit_on + " - " + nav},
      {kEditable, kContextMenuCanPaste | kContextMenuCanSelectAll,
       "Undo(40001)! Redo(40002)! - Cut(13)! Copy(8)! Paste(14) Delete(40003)! - Select "
       "All(40004)"},
      {kLink, 0, "Copy Link(3) Open Link(1)"},
      {kContextMenuFrame, kContextMenuCanGoBack,
       "Back(9) Forward(10)! Reload(12) - Print(40005) View Source(40006)"},
      {0, kAllEdits, ""},
  };
  for (const auto& c : cases) {
    AppContextMenu menu(std::make_shared<FakeBrowser>(1, 1));
    menu.TargetItems(std::weak_ptr<MenuActionTarget>(), nullptr);
    menu.Init();
    ContextMenuRequest request;
    request.type_flags = c.type;
    request.edit_flags = c.edit;
    menu.CreateDefaultMenu(request);
    EXPECT_EQ(Describe(*menu.menu_object()->menu()), c.expected)
        << "type " << c.type << " edit " << c.edit;
  }
  MenuObject::ResetForTesting();
}

class RecordingCommands : public BrowserCommandRunner {
 public:
  bool Run(Browser&, BrowserCommand command) override {
    ran.push_back(static_cast<int>(command));
    return true;
  }
  std::vector<int> ran;
};

class RecordingPlatform : public MenuPlatform {
 public:
  bool ShowPopup(uintptr_t, std::shared_ptr<Menu> menu, int x, int y) override {
    shown = menu;
    return true;
  }
  void SetClipboardText(const std::string& text) override { clipboard = text; }
  std::shared_ptr<Menu> shown;
  std::string clipboard;
};

class RecordingWindowHooks : public ContextMenuWindowHooks {
 public:
  void CallOnContextMenu(Browser&, CefRefPtr<CefV8Value> menu) override {
    if (edit) edit(*MenuObject::FromValue(menu));
  }
  void DispatchMenuCommand(Browser&, int32_t tag) override { commands.push_back(tag); }
  std::function<void(MenuObject&)> edit;
  std::vector<int32_t> commands;
};

class ContextMenuFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBrowserCommands(&commands_);
    MenuPlatform::SetDefault(&platform_);
    SetContextMenuWindowHooks(&hooks_);
    ExternalBrowser::SetDefault(&external_);
  }
  void TearDown() override {
    SetBrowserCommands(nullptr);
    MenuPlatform::SetDefault(nullptr);
    SetContextMenuWindowHooks(nullptr);
    ExternalBrowser::SetDefault(nullptr);
    MenuObject::ResetForTesting();
  }

  // Opens the menu for a request and chooses the item with `tag`, as the
  // toolkit does: the menu closes, then the item is activated.
  void ChooseItem(const ContextMenuRequest& request, int32_t tag) {
    OnContextMenu(browser_, request);
    ASSERT_TRUE(platform_.shown);
    std::shared_ptr<MenuItem> item = platform_.shown->ItemWithTag(tag);
    ASSERT_TRUE(item) << tag;
    platform_.shown->delegate()->MenuDidClose(*platform_.shown);
    PerformMenuItemAction(*item);
    ui_.RunPending();
    platform_.shown.reset();
  }

  FakeUiTaskRunner ui_;
  InlineFileThread file_;
  RecordingCommands commands_;
  RecordingPlatform platform_;
  RecordingWindowHooks hooks_;
  FakeExternalBrowser external_;
  std::shared_ptr<FakeBrowser> browser_ = std::make_shared<FakeBrowser>(1, 1);
};

TEST_F(ContextMenuFlowTest, CommandsRunByTagAfterTheMenuClosed) {
  ContextMenuRequest request;
  request.type_flags = kPage | kLink | kImage | kEditable;
  request.edit_flags = kAllEdits;
  request.link_url = "https://example.org/a";
  request.image_url = "http://example.org/i.png";
  struct {
    int32_t tag;
    int command;  // -1: no browser command
  } cases[] = {
      {8, static_cast<int>(BrowserCommand::kCopy)},
      {9, static_cast<int>(BrowserCommand::kGoBack)},
      {10, static_cast<int>(BrowserCommand::kGoForward)},
      {13, static_cast<int>(BrowserCommand::kCut)},
      {14, static_cast<int>(BrowserCommand::kPaste)},
      {40001, static_cast<int>(BrowserCommand::kUndo)},
      {40002, static_cast<int>(BrowserCommand::kRedo)},
      {40003, static_cast<int>(BrowserCommand::kDelete)},
      {40004, static_cast<int>(BrowserCommand::kSelectAll)},
      {40005, static_cast<int>(BrowserCommand::kPrint)},
      {40006, static_cast<int>(BrowserCommand::kViewSource)},
      {1, -1},
      {3, -1},
      {4, -1},
  };
  for (const auto& c : cases) {
    commands_.ran.clear();
    ChooseItem(request, c.tag);
    if (c.command >= 0) {
      EXPECT_EQ(commands_.ran, std::vector<int>{c.command}) << c.tag;
    } else {
      EXPECT_TRUE(commands_.ran.empty()) << c.tag;
    }
  }
  EXPECT_EQ(platform_.clipboard, "https://example.org/a");
  EXPECT_EQ(external_.opened,
            (std::vector<std::string>{"https://example.org/a", "http://example.org/i.png"}));
  // Once the menu has closed and its command ran, it is no tracked menu.
  EXPECT_TRUE(MenuObject::TrackedMenus().empty());
}

TEST_F(ContextMenuFlowTest, OnlyWebAndMailLinksLeaveForTheDesktop) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ulo:x",
                          "mailto:a@b.example", "HTTP://upper.example/"}) {
    ContextMenuRequest request;
    request.type_flags = kLink;
    request.link_url = url;
    ChooseItem(request, 1);
  }
  EXPECT_EQ(external_.opened,
            (std::vector<std::string>{"mailto:a@b.example", "HTTP://upper.example/"}));
}

TEST_F(ContextMenuFlowTest, PageItemsAndAnEmptiedMenu) {
  ContextMenuRequest request;
  request.type_flags = kPage;
  hooks_.edit = [](MenuObject& menu) {
    // What a page does through the menu members: add its own items.
    std::shared_ptr<MenuItem> page_item = MenuItem::Create("Page");
    page_item->set_tag(500);
    page_item->set_action(MenuItemAction::kMenuCommand);
    std::shared_ptr<MenuItem> low = MenuItem::Create("Low");
    low->set_tag(20);
    low->set_action(MenuItemAction::kMenuCommand);
    menu.menu()->Append(page_item);
    menu.menu()->Append(low);
    EXPECT_EQ(FindMenuCommandItem(500), page_item);  // tracked while it lives
  };
  ChooseItem(request, 500);
  ChooseItem(request, 20);
  EXPECT_EQ(hooks_.commands, std::vector<int32_t>{500});

  // A page that empties the menu (or disables everything): nothing shows.
  hooks_.edit = [](MenuObject& menu) { menu.menu()->RemoveAll(); };
  OnContextMenu(browser_, request);
  EXPECT_FALSE(platform_.shown);
  hooks_.edit = [](MenuObject& menu) {
    for (const auto& item : menu.menu()->items()) item->set_enabled(false);
  };
  OnContextMenu(browser_, request);
  EXPECT_FALSE(platform_.shown);
  EXPECT_TRUE(MenuObject::TrackedMenus().empty());
}

}  // namespace
}  // namespace nimbral
