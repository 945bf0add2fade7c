#include "main/ClientHandler.h"

#include <gtest/gtest.h>

#include "api/AppObject.h"
#include "main/NimbralApplicationDelegate.h"
#include "main/WindowType.h"
#include "tests/fakes/FakeEngine.h"
#include "tests/fakes/FakeExternalBrowser.h"
#include "tests/fakes/InlineFileThread.h"
#include "trust/PageTrust.h"

namespace nimbral {
namespace {

class ClientHandlerTest : public ::testing::Test {
 protected:
  FakeUiTaskRunner ui_;
  FakeEngine engine_;
  std::shared_ptr<ClientHandler> handler_ = std::make_shared<ClientHandler>(engine_);
};

TEST_F(ClientHandlerTest, MainWindowStaysHiddenUntilItsFirstPageHasLoaded) {
  ASSERT_TRUE(handler_->CreateBrowserWindow("http://chat.example/", kMainWindowType));
  ASSERT_EQ(engine_.browsers.size(), 1u);
  FakeBrowser& browser = *engine_.browsers[0];
  FakeHostWindow& window = *engine_.windows[0];
  EXPECT_EQ(handler_->main_browser().get(), &browser);
  EXPECT_EQ(handler_->main_window()->handle(), window.GetHandle());

  engine_.CommitLoad(browser, "http://chat.example/");
  engine_.ChangeTitle(browser, "Chat");
  EXPECT_FALSE(window.IsVisible());
  EXPECT_EQ(window.GetTitle(), "Chat");

  engine_.FinishLoad(browser, 200);
  EXPECT_TRUE(window.IsVisible());
}

TEST_F(ClientHandlerTest, BlankPageDoesNotShowTheWindowAndOtherTypesShowAtOnce) {
  handler_->CreateBrowserWindow("about:blank", kMainWindowType);
  engine_.CommitLoad(*engine_.browsers[0], "about:blank");
  engine_.FinishLoad(*engine_.browsers[0], 0);
  EXPECT_FALSE(engine_.windows[0]->IsVisible());

  handler_->CreateBrowserWindow("http://chat.example/pop", kPopupWindowType);
  EXPECT_TRUE(engine_.windows[1]->IsVisible());
  // The first browser stays the main browser.
  EXPECT_EQ(handler_->main_browser().get(), engine_.browsers[0].get());
}

// Ending the application is the termination handshake's work, not the
// client handler's: the loop goes on until the page has agreed.
TEST_F(ClientHandlerTest, ClosingTheMainWindowForgetsItWithoutEndingTheLoop) {
  handler_->CreateBrowserWindow("http://chat.example/", kMainWindowType);
  handler_->CreateBrowserWindow("http://chat.example/pop", kPopupWindowType);
  engine_.windows[1]->Close();
  EXPECT_FALSE(engine_.quit_requested);
  EXPECT_NE(handler_->main_browser(), nullptr);

  engine_.windows[0]->Close();
  EXPECT_FALSE(engine_.quit_requested);
  EXPECT_EQ(handler_->main_browser(), nullptr);
  EXPECT_EQ(handler_->main_window(), nullptr);
}

class PopupTest : public ::testing::Test {
 protected:
  PopupTest() {
    AppObjectImpl::GetInstance()->ResetForTesting();
    handler_->CreateBrowserWindow("http://chat.example/app/", kMainWindowType);
    main_ = engine_.browsers[0];
    // The main page's address teaches the allow list its site.
    EXPECT_TRUE(PageTrust::GetInstance()->AdmitNavigation("http://chat.example/app/", false));
  }
  ~PopupTest() override { AppObjectImpl::GetInstance()->ResetForTesting(); }

  static PopupFeatures Features(bool menubar_visible, bool user_gesture = true) {
    PopupFeatures features;
    features.menubar_visible = menubar_visible;
    features.user_gesture = user_gesture;
    return features;
  }

  FakeUiTaskRunner ui_;
  InlineFileThread file_;
  FakeEngine engine_;
  FakeExternalBrowser external_;
  std::shared_ptr<ClientHandler> handler_ = std::make_shared<ClientHandler>(engine_, external_);
  std::shared_ptr<FakeBrowser> main_;
};

TEST_F(PopupTest, OnlyAFullWindowOnAnOutsideSiteOpensInTheDefaultBrowser) {
  struct Case {
    const char* url;
    bool menubar_visible;
    bool external;
  } cases[] = {
      {"https://elsewhere.example/page", true, true},
      {"https://elsewhere.example/page", false, false},  // a popup, even off-site
      {"http://chat.example/app/help.html", true, false},
      {"http://CHAT.example/app/sub/page", true, false},
      {"about:blank", true, false},
      {"", true, false},  // a blank window the page fills itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + std::string(c.menubar_visible ? " with menu bar" : ""));
    external_.opened.clear();
    size_t windows_before = engine_.windows.size();
    std::shared_ptr<FakeBrowser> popup =
        engine_.OpenPopup(*main_, c.url, Features(c.menubar_visible));
    if (c.external) {
      EXPECT_EQ(popup, nullptr);
      EXPECT_EQ(external_.opened, std::vector<std::string>{c.url});
      EXPECT_EQ(engine_.windows.size(), windows_before);
    } else {
      ASSERT_NE(popup, nullptr);
      EXPECT_TRUE(external_.opened.empty());
      EXPECT_TRUE(popup->IsPopup());
      ASSERT_EQ(engine_.windows.size(), windows_before + 1);
      EXPECT_EQ(popup->GetWindowHandle(), engine_.windows.back()->GetHandle());
      BrowserFrameWindow* window = handler_->FindWindow(popup->GetWindowHandle());
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(window->browser_window_type(), kPopupWindowType);
      EXPECT_EQ(window->browser(), popup);
      EXPECT_FALSE(window->IsVisible());
    }
  }
}

TEST_F(PopupTest, TheDefaultBrowserOpensOnlyOncePerUserGesture) {
  const std::string outside = "https://elsewhere.example/";
  EXPECT_EQ(engine_.OpenPopup(*main_, outside + "script", Features(true, false)), nullptr);
  EXPECT_EQ(engine_.OpenPopup(*main_, outside + "click", Features(true)), nullptr);
  EXPECT_EQ(engine_.OpenPopup(*main_, outside + "same-click", Features(true)), nullptr);
  EXPECT_EQ(external_.opened, std::vector<std::string>{outside + "click"});
}

TEST(NavigationGateTest, BlankPagesAreNeverLearned) {
  AppObjectImpl::GetInstance()->ResetForTesting();
  PageTrust& gate = *PageTrust::GetInstance();
  EXPECT_TRUE(gate.AdmitNavigation("about:blank", false));
  EXPECT_TRUE(gate.AdmitNavigation("", false));
  EXPECT_TRUE(PageTrust::GetInstance()->allow_list().IsEmpty());
  EXPECT_TRUE(gate.AdmitNavigation("http://chat.example/app/", false));
  EXPECT_FALSE(gate.AdmitNavigation("https://elsewhere.example/", false));
  AppObjectImpl::GetInstance()->ResetForTesting();
}

TEST_F(PopupTest, PopupWindowStaysHiddenUntilItsPageHasLoaded) {
  std::shared_ptr<FakeBrowser> popup =
      engine_.OpenPopup(*main_, "https://elsewhere.example/page", Features(false));
  ASSERT_NE(popup, nullptr);
  FakeHostWindow& window = *engine_.windows.back();
  // The page that opened the window fills it; the popup loads nothing itself.
  EXPECT_EQ(popup->frame->url, "");

  engine_.CommitLoad(*popup, "about:blank");
  engine_.FinishLoad(*popup, 0);
  EXPECT_FALSE(window.IsVisible());

  engine_.CommitLoad(*popup, "https://elsewhere.example/page");
  EXPECT_FALSE(window.IsVisible());
  engine_.FinishLoad(*popup, 200);
  EXPECT_TRUE(window.IsVisible());
  // The main browser stays the first one, and closing the popup does not end the loop.
  EXPECT_EQ(handler_->main_browser(), main_);
  window.Close();
  EXPECT_FALSE(engine_.quit_requested);
}

TEST_F(PopupTest, InternalAndBlankWindowPagesAreAllowed) {
  PageTrust::GetInstance()->set_blank_window_url(u"https://blank.example/w");
  EXPECT_TRUE(PageTrust::GetInstance()->AdmitNavigation("app://nonet/content.html", false));
  EXPECT_TRUE(PageTrust::GetInstance()->AdmitNavigation("https://blank.example/w", false));
  EXPECT_FALSE(PageTrust::GetInstance()->AdmitNavigation("https://blank.example/other", false));
}

TEST(NavigationGateTest, AnEmptyAllowListLearnsTheFirstUrl) {
  AppObjectImpl& app = *AppObjectImpl::GetInstance();
  app.ResetForTesting();
  PageTrust& gate = *PageTrust::GetInstance();
  EXPECT_TRUE(gate.AdmitNavigation("https://one.example/app/index.html", false));
  EXPECT_TRUE(gate.AdmitNavigation("https://one.example/app/other.html", false));
  EXPECT_FALSE(gate.AdmitNavigation("https://two.example/app/index.html", false));
  app.ResetForTesting();
}

NimbralApplicationDelegate::Services DelegateServices(FakeEngine& engine) {
  NimbralApplicationDelegate::Services services;
  services.engine = &engine;
  services.client_handler = &ClientHandler::GetInstance;
  return services;
}

TEST(NimbralApplicationDelegateTest, CreateAppOpensHiddenMainWindowAndAllowsOfflinePage) {
  FakeUiTaskRunner ui;
  auto engine = std::make_unique<FakeEngine>();
  FakeEngine& fake = *engine;
  SetEngine(std::move(engine));
  NimbralApplicationDelegate delegate(DelegateServices(fake), "https://Chat.Example.com:8443/app/");
  delegate.CreateApp();
  EXPECT_EQ(fake.cross_origin_entries,
            (std::vector<std::string>{"app://nonet http chat.example.com exact",
                                      "app://nonet https chat.example.com exact"}));
  ASSERT_EQ(fake.browsers.size(), 1u);
  EXPECT_EQ(fake.browsers[0]->frame->url, "https://Chat.Example.com:8443/app/");
  EXPECT_FALSE(fake.windows[0]->IsVisible());
  delegate.ApplicationWillTerminate();
  SetEngine(nullptr);
}

TEST(NimbralApplicationDelegateTest, StartUrlWithoutHostAddsNoCrossOriginEntry) {
  FakeUiTaskRunner ui;
  auto engine = std::make_unique<FakeEngine>();
  FakeEngine& fake = *engine;
  SetEngine(std::move(engine));
  NimbralApplicationDelegate delegate(DelegateServices(fake), "not a url");
  delegate.CreateApp();
  EXPECT_TRUE(fake.cross_origin_entries.empty());
  EXPECT_EQ(fake.browsers.size(), 1u);
  delegate.ApplicationWillTerminate();
  SetEngine(nullptr);
}

}  // namespace
}  // namespace nimbral
