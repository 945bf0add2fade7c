// The notification objects pages see: appNotification, app.notifications,
// app.setNotificationOptions and the webkitNotifications centre, through the
// real bridge and the real web-process script.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/AppObject.h"
#include "api/NotificationCenterObject.h"
#include "api/NotificationRegistry.h"
#include "api/NotificationsObject.h"
#include "api/ScriptInstaller.h"
#include "api/ToastWindowObject.h"
#include "bridge/host/BridgeHost.h"
#include "core/CommandLine.h"
#include "core/ToasterController.h"
#include "tests/js/JsTestPage.h"

namespace nimbral {
namespace {

using testing_js::JsTestPage;
using testing_js::PumpHostIdle;

// script is evaluated on a page and expected is the string Eval returns.
struct ScriptCase {
  const char* script;
  const char* expected;
};

// A notification of the registry that records what the page reports.
class RegisteredNotification : public Notification {
 public:
  explicit RegisteredNotification(std::vector<std::string>* log, std::string name)
      : log_(log), name_(std::move(name)) {}
  bool IsHTML() const override { return true; }
  std::string GetURL() const override { return "https://chat.example/t"; }
  std::string GetIconURL() const override { return ""; }
  std::string GetTitle() const override { return ""; }
  std::string GetBody() const override { return ""; }
  std::string GetReplaceId() const override { return ""; }
  void DispatchDisplayEvent() override { log_->push_back(name_ + " display"); }
  void DispatchErrorEvent(const std::string& message) override {
    log_->push_back(name_ + " error");
  }
  void DispatchCloseEvent(bool by_user) override {
    log_->push_back(name_ + (by_user ? " close by user" : " close"));
  }
  void DispatchClickEvent() override { log_->push_back(name_ + " click"); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// Stands in for the client handler behind the notification centre.
class RecordingCenter : public NotificationCenterDelegate {
 public:
  int CheckPermission(uint64_t page_id, const std::string& origin) override {
    origins.push_back(origin);
    return permission;
  }
  bool Show(uint64_t page_id, std::shared_ptr<Notification> notification, bool cancel) override {
    (cancel ? cancelled : shown).push_back(notification);
    return true;
  }
  int permission = 0;
  std::vector<std::string> origins;
  std::vector<std::shared_ptr<Notification>> shown;
  std::vector<std::shared_ptr<Notification>> cancelled;
};

// Fixture that wires the bridge, the toast page's appNotification object, the centre delegate and
// a counter for browser closes, and resets the registry, toaster and toast settings before and
// after each test.
class NotificationScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandLine::Init(1, std::vector<const char*>{"nimbral"}.data());
    BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
    SetNotificationObjectSource(
        [](const ScriptFrame&) { return ToastWindowObject::CreateScriptObject(); });
    SetNotificationCenterDelegate(&center_);
    SetNotificationBrowserCloser([this]() { ++browser_closes_; });
    NotificationRegistry::ResetForTesting();
    ResetAppToasterControllerForTesting();
    // GetToastSettings returns a reference, so assigning defaults resets the shared settings.
    GetToastSettings() = ToastSettings();
  }
  void TearDown() override {
    SetNotificationObjectSource(nullptr);
    SetNotificationCenterDelegate(nullptr);
    SetNotificationBrowserCloser(nullptr);
    NotificationRegistry::ResetForTesting();
    ResetAppToasterControllerForTesting();
    GetToastSettings() = ToastSettings();
  }

  static void ExpectCases(JsTestPage& page, const std::vector<ScriptCase>& cases) {
    for (const ScriptCase& c : cases) EXPECT_EQ(page.Eval(c.script), c.expected) << c.script;
  }

  RecordingCenter center_;
  // Counts how often changing the settings closed the notification browser.
  int browser_closes_ = 0;
};

// thrown wraps a call so that Eval yields its error message or "no error". Unknown ids and extra
// getConfig arguments raise no error; closed needs an integer and a boolean, so 0 as the second
// argument is a type error. getConfig returns the default size and timings as a new object on each
// call.
TEST_F(NotificationScriptTest, ToastWindowObjectChecksItsArguments) {
  JsTestPage page(true, kNotificationPageUrl);
  const char* kCount = "\"invalid argument count\"";
  const char* kType = "\"invalid argument type\"";
  auto thrown = [](const char* call) {
    return std::string("try { ") + call + "; 'no error' } catch (e) { e.message }";
  };
  struct {
    const char* call;
    const char* expected;
  } cases[] = {
      {"appNotification.clicked()", kCount},
      {"appNotification.clicked(1, 2)", kCount},
      {"appNotification.clicked('1')", kType},
      {"appNotification.clicked(1.5)", kType},
      {"appNotification.displayed()", kCount},
      {"appNotification.displayed(true)", kType},
      {"appNotification.closed()", kCount},
      {"appNotification.closed(1, true, 3)", kCount},
      {"appNotification.closed(1)", kType},
      {"appNotification.closed('1', true)", kType},
      {"appNotification.closed(1, 0)", kType},
      {"appNotification.closed(99, true)", "\"no error\""},
      {"appNotification.clicked(99)", "\"no error\""},
      {"appNotification.displayed(99)", "\"no error\""},
      {"appNotification.getConfig(1, 'x')", "\"no error\""},
  };
  for (const auto& c : cases) EXPECT_EQ(page.Eval(thrown(c.call)), c.expected) << c.call;
  ExpectCases(page,
              {
                  {"Object.keys(appNotification).join()", "\"clicked,closed,displayed,getConfig\""},
                  {"Object.entries(appNotification.getConfig()).join(' ')",
                   "\"width,160 height,104 displayMS,5000 mouseOutWaitMS,1000\""},
                  {"appNotification.getConfig() === appNotification.getConfig()", "false"},
              });
}

// The four registered notifications get ids 1 to 4, so id 1 is a and id 2 is b.
TEST_F(NotificationScriptTest, ThePageReportsWhatBecameOfItsNotifications) {
  std::vector<std::string> log;
  NotificationRegistry* registry = NotificationRegistry::GetOrCreate();
  for (const char* name : {"a", "b", "c", "d"}) {
    registry->Register(std::make_shared<RegisteredNotification>(&log, name));
  }
  registry->SetBusy();
  JsTestPage page(true, kNotificationPageUrl);
  // Id 7 matches nothing, yet the report still clears the busy flag.
  page.Eval("appNotification.displayed(7)");  // unknown, but the page is idle again
  EXPECT_FALSE(registry->busy());
  page.Eval("appNotification.displayed(1); appNotification.clicked(1); appNotification.clicked(1)");
  // The first close removes b, so the second close of id 2 finds nothing and logs nothing.
  page.Eval("appNotification.closed(2, false); appNotification.closed(2, true)");
  EXPECT_EQ(log, (std::vector<std::string>{"a display", "a click", "a click", "b close"}));
  EXPECT_EQ(registry->size(), 3u);
  log.clear();
  // A lone boolean closes every remaining notification with that by-user flag and empties the
  // registry.
  page.Eval("appNotification.closed(true)");
  EXPECT_EQ(log,
            (std::vector<std::string>{"a close by user", "c close by user", "d close by user"}));
  EXPECT_EQ(registry->size(), 0u);
  EXPECT_EQ(registry->last_id(), 4);
}

// Both setter names check their arguments alike; height '80' as a string is accepted as 80. Only
// app.setNotificationOptions is expected to close the notification browser, once, and a toast page
// made afterwards reads the new values through getConfig.
TEST_F(NotificationScriptTest, NotificationSettingsFromScript) {
  JsTestPage page;
  ExpectCases(page, {
                        {"try { app.notifications.setOptions('x') } catch (e) { e.message }",
                         "\"invalid argument type\""},
                        {"try { app.notifications.setOptions({}, {}) } catch (e) { e.message }",
                         "\"invalid argument count\""},
                        {"try { app.notifications.setOptions() } catch (e) { e.message }",
                         "\"invalid argument count\""},
                        {"try { app.setNotificationOptions(5) } catch (e) { e.message }",
                         "\"invalid argument type\""},
                        {"try { app.setNotificationOptions() } catch (e) { e.message }",
                         "\"invalid argument count\""},
                        {"Object.keys(app.notifications).join()", "\"setOptions\""},
                        {"app.notifications.setOptions({ displayMS: 3000 })", "undefined"},
                    });
  EXPECT_EQ(GetToastSettings().display_ms, 3000);
  EXPECT_EQ(GetToastSettings().width, 160);
  EXPECT_EQ(browser_closes_, 0);
  page.Eval("app.setNotificationOptions({ width: 200, height: '80', mouseOutWaitMS: 10 })");
  EXPECT_EQ(GetToastSettings().width, 200);
  EXPECT_EQ(GetToastSettings().height, 80);
  EXPECT_EQ(GetToastSettings().display_ms, 3000);
  EXPECT_EQ(GetToastSettings().mouse_out_wait_ms, 10);
  EXPECT_EQ(browser_closes_, 1);
  JsTestPage toast_page(true, kNotificationPageUrl);
  EXPECT_EQ(toast_page.Eval("Object.values(appNotification.getConfig()).join()"),
            "\"200,80,3000,10\"");
}

// webkitNotifications exists only in a main frame, and the helper object behind it is not visible
// to page script.
TEST_F(NotificationScriptTest, CentreIsThereInMainFramesOnly) {
  JsTestPage page;
  JsTestPage sub_frame(false);
  ExpectCases(page, {
                        {"typeof webkitNotifications", "\"object\""},
                        {"typeof __nimbralNotificationCenter", "\"undefined\""},
                        {"Object.keys(webkitNotifications).join()",
                         "\"createNotification,createHTMLNotification,checkPermission,"
                         "requestPermission\""},
                        {"webkitNotifications.checkPermission()", "0"},
                    });
  EXPECT_EQ(sub_frame.Eval("typeof webkitNotifications"), "\"undefined\"");
  center_.permission = 1;
  EXPECT_EQ(page.Eval("webkitNotifications.checkPermission()"), "1");
  // The centre is asked with the page's origin.
  EXPECT_EQ(center_.origins.back(), "http://www.nimbral.example");
}

// A second show while shown reaches the host once. Events dispatched on the host copy are
// delivered to the page only after PumpHostIdle, the on-handler before the listener of the same
// type and with this set to the notification. Cancelling the HTML notification passes the same
// object back with the cancel flag.
TEST_F(NotificationScriptTest, CentreNotificationsReachTheHostAndHearItsEvents) {
  JsTestPage page;
  page.Eval(
      "globalThis.seen = [];"
      "globalThis.n = webkitNotifications.createNotification('http://i.example/a.png', 'Hi', "
      "'Body');"
      "n.replaceId = 'chat-1';"
      "n.ondisplay = function (e) { seen.push('on' + e.type + (this === n)); };"
      "n.addEventListener('display', function (e) { seen.push('listener ' + e.type); });"
      "n.onerror = function (e) { seen.push('error ' + e.message); };"
      "n.onclose = function (e) { seen.push('close ' + e.byUser); };"
      "n.addEventListener('click', function () { seen.push('click'); });"
      "n.show(); n.show();");
  ASSERT_EQ(center_.shown.size(), 1u);  // a second show while shown does nothing
  std::shared_ptr<Notification> shown = center_.shown[0];
  EXPECT_FALSE(shown->IsHTML());
  EXPECT_EQ(shown->GetTitle(), "Hi");
  EXPECT_EQ(shown->GetBody(), "Body");
  EXPECT_EQ(shown->GetIconURL(), "http://i.example/a.png");
  EXPECT_EQ(shown->GetReplaceId(), "chat-1");
  shown->DispatchDisplayEvent();
  shown->DispatchClickEvent();
  shown->DispatchErrorEvent("Unable to display.");
  shown->DispatchCloseEvent(true);
  PumpHostIdle();
  EXPECT_EQ(page.Eval("seen.join()"),
            "\"ondisplaytrue,listener display,click,error Unable to display.,close true\"");

  page.Eval(
      "globalThis.h = webkitNotifications.createHTMLNotification('https://chat.example/t');"
      "h.show(); h.cancel();");
  ASSERT_EQ(center_.shown.size(), 2u);
  EXPECT_TRUE(center_.shown[1]->IsHTML());
  EXPECT_EQ(center_.shown[1]->GetURL(), "https://chat.example/t");
  ASSERT_EQ(center_.cancelled.size(), 1u);
  EXPECT_EQ(center_.cancelled[0], center_.shown[1]);
}

// With permission 1 the show never reaches the centre; the page gets an error event instead, and
// after the pump the requestPermission callback runs after it.
TEST_F(NotificationScriptTest, WithoutPermissionShowGivesAnError) {
  center_.permission = 1;
  JsTestPage page;
  page.Eval(
      "globalThis.seen = [];"
      "const n = webkitNotifications.createNotification('', 'Hi', 'Body');"
      "n.onerror = function (e) { seen.push(e.type + ' ' + e.message); };"
      "n.show();"
      "webkitNotifications.requestPermission(function () { seen.push('asked'); });");
  PumpHostIdle();
  EXPECT_EQ(page.Eval("seen.join()"), "\"error Unable to display.,asked\"");
  EXPECT_TRUE(center_.shown.empty());
}

}  // namespace
}  // namespace nimbral
