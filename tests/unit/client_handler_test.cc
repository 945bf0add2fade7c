#include "main/ClientHandler.h"

#include <gtest/gtest.h>

#include "main/NimbralApplicationDelegate.h"
#include "main/WindowType.h"
#include "tests/fakes/FakeEngine.h"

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

TEST_F(ClientHandlerTest, ClosingTheMainWindowForgetsItAndEndsTheLoop) {
  handler_->CreateBrowserWindow("http://chat.example/", kMainWindowType);
  handler_->CreateBrowserWindow("http://chat.example/pop", kPopupWindowType);
  engine_.windows[1]->Close();
  EXPECT_FALSE(engine_.quit_requested);
  EXPECT_NE(handler_->main_browser(), nullptr);

  engine_.windows[0]->Close();
  EXPECT_TRUE(engine_.quit_requested);
  EXPECT_EQ(handler_->main_browser(), nullptr);
  EXPECT_EQ(handler_->main_window(), nullptr);
}

TEST(NimbralApplicationDelegateTest, CreateAppOpensHiddenMainWindowAndAllowsOfflinePage) {
  FakeUiTaskRunner ui;
  auto engine = std::make_unique<FakeEngine>();
  FakeEngine& fake = *engine;
  SetEngine(std::move(engine));
  NimbralApplicationDelegate delegate(fake, "https://Chat.Example.com:8443/app/");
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
  NimbralApplicationDelegate delegate(fake, "not a url");
  delegate.CreateApp();
  EXPECT_TRUE(fake.cross_origin_entries.empty());
  EXPECT_EQ(fake.browsers.size(), 1u);
  delegate.ApplicationWillTerminate();
  SetEngine(nullptr);
}

}  // namespace
}  // namespace nimbral
