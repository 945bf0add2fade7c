#include "main/ClientNotifications.h"

#include <gtest/gtest.h>

#include "api/AppObject.h"
#include "api/NotificationRegistry.h"
#include "api/NotificationsObject.h"
#include "api/ScriptInstaller.h"
#include "core/ToasterController.h"
#include "main/ClientHandler.h"
#include "main/WindowType.h"
#include "platform/DesktopToasterView.h"
#include "tests/fakes/FakeDesktopNotifier.h"
#include "tests/fakes/FakeEngine.h"
#include "trust/PageTrust.h"

namespace nimbral {
namespace {

// A page's notification that records what the host tells the page.
class PageNotification : public Notification {
 public:
  PageNotification(bool html, std::string url_or_title, std::string tag = "")
      : html_(html), text_(std::move(url_or_title)), tag_(std::move(tag)) {}
  bool IsHTML() const override { return html_; }
  std::string GetURL() const override { return html_ ? text_ : ""; }
  std::string GetIconURL() const override { return ""; }
  std::string GetTitle() const override { return html_ ? "" : text_; }
  std::string GetBody() const override { return ""; }
  std::string GetReplaceId() const override { return tag_; }
  void DispatchDisplayEvent() override { events.push_back("display"); }
  void DispatchErrorEvent(const std::string& message) override {
    events.push_back("error " + message);
  }
  void DispatchCloseEvent(bool by_user) override {
    events.push_back(by_user ? "close by user" : "close");
  }
  void DispatchClickEvent() override { events.push_back("click"); }
  std::vector<std::string> events;

 private:
  bool html_;
  std::string text_;
  std::string tag_;
};

std::shared_ptr<PageNotification> Html(const char* url = "https://chat.example/toast.html") {
  return std::make_shared<PageNotification>(true, url);
}

class ClientNotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NotificationRegistry::ResetForTesting();
    AppObjectImpl::GetInstance()->ResetForTesting();
    ToasterController::SetViewFactory([this]() {
      auto notifier = std::make_unique<FakeDesktopNotifier>();
      notifier_ = notifier.get();
      return std::make_shared<DesktopToasterView>(std::move(notifier));
    });
    ResetAppToasterControllerForTesting();
    handler_->CreateBrowserWindow("http://chat.example/app/", kMainWindowType);
    main_ = engine_.browsers[0];
    engine_.CommitLoad(*main_, "http://chat.example/app/");
    // Teaches the allow list.
    PageTrust::GetInstance()->AdmitNavigation("http://chat.example/app/", false);
  }
  void TearDown() override {
    if (std::shared_ptr<ToasterView> left = ToasterController::CurrentView()) {
      static_cast<DesktopToasterView&>(*left).OnServiceGone();
    }
    ResetAppToasterControllerForTesting();
    ToasterController::SetViewFactory(nullptr);
    NotificationRegistry::ResetForTesting();
  }

  ClientNotifications& presenter() { return handler_->notifications(); }
  // The notification window's browser, its page loaded.
  FakeBrowser& LoadNotificationPage() {
    FakeBrowser& page = *engine_.browsers.back();
    engine_.CommitLoad(page, kNotificationPageUrl);
    engine_.FinishLoad(page, 200);
    return page;
  }

  FakeUiTaskRunner ui_;
  FakeEngine engine_;
  std::shared_ptr<ClientHandler> handler_ = std::make_shared<ClientHandler>(engine_);
  std::shared_ptr<FakeBrowser> main_;
  FakeDesktopNotifier* notifier_ = nullptr;
};

TEST_F(ClientNotificationsTest, PermissionFollowsTheAllowListButNeverTheNotificationPage) {
  EXPECT_EQ(presenter().CheckNotificationPermission(main_, "http://chat.example"), 0);
  EXPECT_EQ(presenter().CheckNotificationPermission(main_, "http://elsewhere.example"), 1);
  presenter().ShowDesktopNotification(main_, Html(), false);
  FakeBrowser& page = LoadNotificationPage();
  EXPECT_EQ(presenter().CheckNotificationPermission(engine_.browsers.back(), "app://notification"),
            1);
  EXPECT_EQ(presenter().notification_browser().get(), &page);
  EXPECT_EQ(presenter().AllowedOrigins(),
            (std::vector<std::string>{"http://chat.example", "https://chat.example"}));
}

TEST_F(ClientNotificationsTest, HtmlNotificationsWaitForThePageAndFollowOneAnother) {
  auto first = Html();
  auto second = Html();
  EXPECT_TRUE(presenter().ShowDesktopNotification(main_, first, false));
  ASSERT_EQ(engine_.browsers.size(), 2u);  // the notification window opened once
  EXPECT_TRUE(presenter().ShowDesktopNotification(main_, second, false));
  EXPECT_EQ(engine_.browsers.size(), 2u);
  EXPECT_EQ(presenter().pending_count(), 2u);

  LoadNotificationPage();
  NotificationRegistry* registry = NotificationRegistry::Get();
  ASSERT_NE(registry, nullptr);
  EXPECT_TRUE(registry->busy());
  EXPECT_EQ(registry->Find(1), first);
  EXPECT_EQ(presenter().pending_count(), 1u);

  registry->Displayed(1);
  EXPECT_FALSE(registry->busy());
  EXPECT_EQ(first->events, std::vector<std::string>{"display"});
  ui_.RunPending();  // the next one follows without waiting for another notification
  EXPECT_EQ(registry->Find(2), second);
  EXPECT_EQ(presenter().pending_count(), 0u);
}

TEST_F(ClientNotificationsTest, APageThatNeverReportsBlocksOnlyForAWhile) {
  presenter().ShowDesktopNotification(main_, Html(), false);
  LoadNotificationPage();
  presenter().ShowDesktopNotification(main_, Html(), false);
  EXPECT_EQ(presenter().pending_count(), 1u);
  ui_.RunPending();  // the fake runs delayed tasks at once: the wait has run out
  EXPECT_EQ(presenter().pending_count(), 0u);
  EXPECT_EQ(NotificationRegistry::Get()->last_id(), 2);
}

TEST_F(ClientNotificationsTest, CancelledHtmlNotificationsAreNeverShown) {
  auto shown = Html();
  auto queued = Html();
  presenter().ShowDesktopNotification(main_, shown, false);
  presenter().ShowDesktopNotification(main_, queued, false);
  EXPECT_TRUE(presenter().ShowDesktopNotification(main_, queued, true));
  EXPECT_EQ(queued->events, std::vector<std::string>{"close"});
  LoadNotificationPage();
  EXPECT_EQ(presenter().pending_count(), 0u);

  presenter().ShowDesktopNotification(main_, shown, true);
  EXPECT_EQ(shown->events, std::vector<std::string>{"close"});
  EXPECT_EQ(NotificationRegistry::Get()->size(), 0u);
  EXPECT_FALSE(NotificationRegistry::Get()->busy());
}

TEST_F(ClientNotificationsTest, ClosingThePageClosesItsNotificationsAndFreesIt) {
  auto shown = Html();
  presenter().ShowDesktopNotification(main_, shown, false);
  LoadNotificationPage();
  CloseNotificationBrowser();  // as app.setNotificationOptions does
  EXPECT_EQ(shown->events, std::vector<std::string>{"close"});
  EXPECT_EQ(presenter().notification_browser(), nullptr);
  EXPECT_FALSE(NotificationRegistry::Get()->busy());
  EXPECT_EQ(NotificationRegistry::Get()->size(), 0u);
  // The next one opens a fresh page.
  presenter().ShowDesktopNotification(main_, Html(), false);
  EXPECT_EQ(engine_.browsers.size(), 3u);
}

TEST_F(ClientNotificationsTest, OnlyWebPagesBecomeHtmlNotifications) {
  for (const char* url : {"app://notification/content.html", "javascript:alert(1)", "file:///x",
                          "data:text/html,x", ""}) {
    auto notification = Html(url);
    EXPECT_FALSE(presenter().ShowDesktopNotification(main_, notification, false)) << url;
    EXPECT_EQ(notification->events, std::vector<std::string>{"error Unable to display."}) << url;
  }
  EXPECT_EQ(engine_.browsers.size(), 1u);
}

TEST_F(ClientNotificationsTest, PlainNotificationsGoToTheServerAndCanBeWithdrawn) {
  auto plain = std::make_shared<PageNotification>(false, "Hello", "t1");
  EXPECT_TRUE(presenter().ShowDesktopNotification(main_, plain, false));
  ASSERT_NE(notifier_, nullptr);
  ASSERT_EQ(notifier_->sent.size(), 1u);
  uint32_t id = notifier_->Accept(0);
  EXPECT_TRUE(presenter().ShowDesktopNotification(main_, plain, true));
  EXPECT_EQ(plain->events, (std::vector<std::string>{"display", "close"}));
  EXPECT_EQ(notifier_->closed, std::vector<uint32_t>{id});
  // A withdrawn notification cancelled again gives nothing more.
  presenter().ShowDesktopNotification(main_, plain, true);
  EXPECT_EQ(plain->events.size(), 2u);

  // A click brings the page's window forward.
  auto clicked = std::make_shared<PageNotification>(false, "Again");
  presenter().ShowDesktopNotification(main_, clicked, false);
  notifier_->Click(notifier_->Accept(1));
  EXPECT_EQ(clicked->events, (std::vector<std::string>{"display", "click"}));
  EXPECT_TRUE(engine_.windows[0]->IsVisible());
}

TEST_F(ClientNotificationsTest, WithoutANotificationServerPlainNotificationsFail) {
  ToasterController::SetViewFactory([]() { return nullptr; });
  auto plain = std::make_shared<PageNotification>(false, "Hello");
  EXPECT_FALSE(presenter().ShowDesktopNotification(main_, plain, false));
  EXPECT_EQ(plain->events, std::vector<std::string>{"error Unable to display."});
  EXPECT_FALSE(presenter().ShowDesktopNotification(main_, nullptr, false));
}

}  // namespace
}  // namespace nimbral
