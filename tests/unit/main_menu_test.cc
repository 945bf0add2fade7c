// The main menu: its definition file and the routing of chosen items.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/MenuDefinitionReader.h"
#include "main/BrowserFrameWindow.h"
#include "main/MenuActionRouter.h"
#include "main/WindowType.h"
#include "platform/MenuPlatform.h"
#include "tests/fakes/FakeEngine.h"
#include "tests/unit/trace_capture.h"

namespace nimbral {
namespace {

TEST(MenuDefinitionTest, TheShippedMainMenu) {
  std::shared_ptr<Menu> menu = Menu::Create();
  ASSERT_TRUE(ReadMenuDefinitionFile(std::string(NIMBRAL_SOURCE_DIR) + "/resources/MainMenu.xml",
                                     menu.get()));
  ASSERT_EQ(menu->item_count(), 3);
  std::shared_ptr<Menu> application = menu->ItemAt(0)->submenu();
  ASSERT_TRUE(application);
  std::vector<std::string> host_actions;
  for (const auto& item : application->items()) {
    if (item->action() == MenuItemAction::kHost) host_actions.push_back(item->host_action());
  }
  EXPECT_EQ(host_actions, (std::vector<std::string>{"about", "checkForUpdates", "quit"}));
  EXPECT_EQ(application->ItemAt(1)->title(), "Check for Updates\xe2\x80\xa6");

  std::vector<int32_t> edit_tags;
  for (const auto& item : menu->ItemAt(1)->submenu()->items()) {
    if (!item->is_separator()) edit_tags.push_back(item->tag());
  }
  EXPECT_EQ(edit_tags, (std::vector<int32_t>{31014, 31015, 31011, 31012, 31013, 31016}));
  std::shared_ptr<MenuItem> copy = FindItemByTag(*menu, 31012);
  EXPECT_EQ(copy->action(), MenuItemAction::kMenuCommand);
  EXPECT_EQ(copy->key_equivalent(), u'c');
  EXPECT_EQ(copy->modifier_mask(), static_cast<uint32_t>(kMenuModifierCommand));

  std::shared_ptr<MenuItem> window = menu->ItemWithTag(31005);
  ASSERT_TRUE(window && window->submenu());
  EXPECT_EQ(window->submenu()->ItemWithTag(31001)->title(), "Close");
}

TEST(MenuDefinitionTest, MalformedFilesFail) {
  std::istringstream broken("<menu title='x'><item title='a'>");
  std::shared_ptr<Menu> menu = Menu::Create();
  EXPECT_FALSE(ReadMenuDefinition(&broken, menu.get()));
  EXPECT_FALSE(ReadMenuDefinitionFile("/nonexistent/MainMenu.xml", menu.get()));
}

class RecordingFrameMenu : public FrameWindowMenu {
 public:
  void HandleMenuActionForTag(BrowserFrameWindow& window, int32_t tag) override {
    log.push_back(std::to_string(window.handle()) + ":" + std::to_string(tag));
  }
  void UpdateMenu(BrowserFrameWindow& window, const std::shared_ptr<Menu>& menu) override {
    log.push_back(std::to_string(window.handle()) + ":update " + menu->title());
  }
  std::vector<std::string> log;
};

class RecordingHostActions : public HostMenuActions {
 public:
  void Quit() override { log.push_back("quit"); }
  void CloseWindow(BrowserFrameWindow& window) override { log.push_back("close"); }
  void About() override { log.push_back("about"); }
  void CheckForUpdates() override { log.push_back("updates"); }
  std::vector<std::string> log;
};

class DialogPlatform : public MenuPlatform {
 public:
  bool IsModalDialogShown() const override { return dialog; }
  bool dialog = false;
};

class MenuRoutingTest : public ::testing::Test {
 protected:
  MenuRoutingTest()
      : main_host_(1),
        popup_host_(2),
        main_(&main_host_, kMainWindowType),
        popup_(&popup_host_, kPopupWindowType),
        router_(MenuActionRouter::WindowLookup{
            [this](WindowHandle handle) -> BrowserFrameWindow* {
              if (handle == 1 && main_open_) return &main_;
              if (handle == 2 && popup_open_) return &popup_;
              return nullptr;
            },
            [this]() -> BrowserFrameWindow* { return main_open_ ? &main_ : nullptr; }}) {
    router_.set_frame_window_menu(&frame_menu_);
    router_.set_host_actions(&host_);
    MenuPlatform::SetDefault(&platform_);
  }
  ~MenuRoutingTest() override { MenuPlatform::SetDefault(nullptr); }

  void Choose(int32_t tag) {
    std::shared_ptr<MenuItem> item = MenuItem::Create("x");
    item->set_tag(tag);
    router_.HandleMenuAction(*item);
  }

  FakeHostWindow main_host_;
  FakeHostWindow popup_host_;
  BrowserFrameWindow main_;
  BrowserFrameWindow popup_;
  bool main_open_ = true;
  bool popup_open_ = true;
  RecordingFrameMenu frame_menu_;
  RecordingHostActions host_;
  DialogPlatform platform_;
  MenuActionRouter router_;
};

TEST_F(MenuRoutingTest, CommandsGoToTheWindowActiveLastElseTheMainWindow) {
  testing::TraceCapture trace("-app-");
  Choose(500);  // nothing was active yet: the main window
  router_.WindowActivated(2);
  Choose(501);
  Choose(0);            // tag 0 is ignored
  popup_open_ = false;  // the popup closed: the main window again
  Choose(502);
  EXPECT_EQ(frame_menu_.log, (std::vector<std::string>{"1:500", "2:501", "1:502"}));
  EXPECT_EQ(trace.messages()[0], "NimbralApplicationDelegate::handleMenuAction");
  EXPECT_EQ(trace.messages()[1], "   menu item tag:500");

  trace.Clear();
  platform_.dialog = true;  // an alert is up: dropped
  Choose(503);
  platform_.dialog = false;
  main_open_ = false;  // no window at all: dropped
  Choose(504);
  EXPECT_EQ(frame_menu_.log.size(), 3u);
  EXPECT_EQ(trace.messages(),
            (std::vector<std::string>{
                "NimbralApplicationDelegate::handleMenuAction", "   menu item tag:503",
                "   dropping menu action as keyWindow is not a browser frame.",
                "NimbralApplicationDelegate::handleMenuAction", "   menu item tag:504",
                "   dropping menu action as keyWindow is not a browser frame."}));
}

TEST_F(MenuRoutingTest, HostItemsAndMenuUpdates) {
  for (const char* action : {"quit", "about", "checkForUpdates", "unknown"}) {
    router_.HandleHostAction(action);
  }
  EXPECT_EQ(host_.log, (std::vector<std::string>{"quit", "about", "updates"}));

  testing::TraceCapture trace("-app-");
  std::shared_ptr<Menu> window_menu = Menu::Create("Window");
  router_.WindowActivated(2);
  router_.MenuNeedsUpdate(*window_menu);
  EXPECT_EQ(frame_menu_.log, std::vector<std::string>{"2:update Window"});
  EXPECT_EQ(
      trace.messages(),
      std::vector<std::string>{"NimbralApplicationDelegate::menuNeedsUpdate  menu title:Window"});
}

TEST(DefaultFrameWindowMenuTest, CloseAndEditCommandsNeedABrowser) {
  FakeHostWindow host(1);
  BrowserFrameWindow window(&host, kMainWindowType);
  RecordingHostActions actions;
  HostMenuActions* slot = &actions;
  DefaultFrameWindowMenu menu(&slot);
  menu.HandleMenuActionForTag(window, 31001);  // no browser yet
  EXPECT_TRUE(actions.log.empty());
  window.SetBrowser(std::make_shared<FakeBrowser>(1, 1));
  menu.HandleMenuActionForTag(window, 31001);
  menu.HandleMenuActionForTag(window, 31017);
  EXPECT_EQ(actions.log, std::vector<std::string>{"close"});
}

}  // namespace
}  // namespace nimbral
