// app.system and app.capture from page script, through the real bridge.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/AppObject.h"
#include "api/CaptureObject.h"
#include "api/EventObject.h"
#include "api/ScriptInstaller.h"
#include "api/SystemEvents.h"
#include "api/SystemObject.h"
#include "bridge/host/BridgeHost.h"
#include "core/Base64.h"
#include "core/CommandLine.h"
#include "core/HotKeyService.h"
#include "engine/Tasks.h"
#include "platform/ExternalBrowser.h"
#include "platform/Screens.h"
#include "tests/fakes/FakeExternalBrowser.h"
#include "tests/fakes/FakeScreens.h"
#include "tests/fakes/InlineFileThread.h"
#include "tests/js/JsTestPage.h"
#include "tests/unit/trace_capture.h"

namespace nimbral {
namespace {

using testing_js::JsTestPage;
using testing_js::PumpHostIdle;
using testing_js::PumpHostUntil;

class RecordingHotKeys : public HotKeyService {
 public:
  explicit RecordingHotKeys(std::vector<std::string>* calls) : calls_(calls) {}
  bool RegisterHotKey(int32_t tag, const std::string& key) override {
    calls_->push_back("register " + std::to_string(tag) + " " + key);
    return true;
  }
  void UnregisterHotKey(int32_t tag) override {
    calls_->push_back("unregister " + std::to_string(tag));
  }

 private:
  std::vector<std::string>* calls_;
};

// A power manager that is always there and grants every lock.
class AvailablePowerMonitor : public PowerMonitor {
 public:
  void Start(Observer* observer) override { observer->OnPowerMonitorReady(true); }
  void HoldSleepDelay() override {}
  void ReleaseSleepDelay() override {}
};

class SystemScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandLine::Init(1, std::vector<const char*>{"nimbral"}.data());
    BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
    EventManager::ResetForTesting();
    SystemObject::GetInstance()->ResetForTesting();
    PDSystemListener::ResetForTesting();
    ExternalBrowser::SetDefault(&browser_);
  }
  void TearDown() override {
    ExternalBrowser::SetDefault(nullptr);
    SetHotKeyServiceFactory(nullptr);
    EventManager::ResetForTesting();
    PDSystemListener::ResetForTesting();
    CaptureService::GetInstance()->set_capturer_for_testing(nullptr);
  }

  static std::string Try(const std::string& script) {
    return "try { " + script + " } catch (e) { 'throws ' + e.message }";
  }

  void ExpectCases(JsTestPage& page,
                   const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& c : cases) EXPECT_EQ(page.Eval(Try(c.first)), c.second) << c.first;
  }

  FakeExternalBrowser browser_;
  InlineFileThread file_thread_;
};

TEST_F(SystemScriptTest, MemberTableAndFixedValues) {
  JsTestPage page;
  ExpectCases(
      page,
      {
          {"Object.keys(app.system).join()",
           "\"displays,idleTimeoutSeconds,openExternal,openSounds,readyToSleep,registerHotKey,"
           "registerProtocol,settings,trackInfo,unregisterHotKey,unregisterProtocol\""},
          {"['openExternal','openSounds','readyToSleep','registerHotKey','registerProtocol',"
           "'unregisterHotKey','unregisterProtocol'].map(n => typeof app.system[n]).join()",
           "\"function,function,function,function,function,function,function\""},
          {"app.system.settings", "null"},
          {"app.system.trackInfo", "null"},
          {"app.system.settings = 1; app.system.trackInfo = 2; [app.system.settings, "
           "app.system.trackInfo].join()",
           "\",\""},
          {"app.system.idleTimeoutSeconds", "0"},
          {"app.system.idleTimeoutSeconds = 2.7; app.system.idleTimeoutSeconds", "2"},
          {"app.system.idleTimeoutSeconds = -5; app.system.idleTimeoutSeconds", "-5"},
          {"app.system.idleTimeoutSeconds = '30'; app.system.idleTimeoutSeconds", "30"},
          {"app.system.displays = 5; Array.isArray(app.system.displays)", "true"},
          {"app.system.openSounds()", "undefined"},
          {"app.system.readyToSleep()", "undefined"},
          {"Object.keys(app.capture).join() + ' ' + typeof app.capture.screen",
           "\"screen function\""},
      });
  JsTestPage other;
  EXPECT_EQ(other.Eval("app.system.idleTimeoutSeconds"), "30") << "one object per process";
}

TEST_F(SystemScriptTest, ArgumentErrors) {
  JsTestPage page;
  const char* count = "\"throws invalid argument count\"";
  const char* type = "\"throws invalid argument type\"";
  ExpectCases(page, {
                        {"app.system.registerHotKey()", count},
                        {"app.system.registerHotKey(1)", count},
                        {"app.system.registerHotKey(1, 'x+k', 3)", count},
                        {"app.system.registerHotKey('1', 'x+k')", type},
                        {"app.system.registerHotKey(1.5, 'x+k')", type},
                        {"app.system.registerHotKey(1, 75)", type},
                        {"app.system.registerHotKey(1, 'x+k')", "undefined"},
                        {"app.system.unregisterHotKey()", count},
                        {"app.system.unregisterHotKey(1, 2)", count},
                        {"app.system.unregisterHotKey('1')", type},
                        {"app.system.unregisterHotKey(1)", "undefined"},
                        {"app.system.registerProtocol()", count},
                        {"app.system.registerProtocol('a', 'b', 'c')", count},
                        {"app.system.registerProtocol(5)", type},
                        {"app.system.registerProtocol('ulo', 5)", type},
                        {"app.system.registerProtocol('ulo')", "undefined"},
                        {"app.system.registerProtocol('ulo', 'application/x-a')", "undefined"},
                        {"app.system.unregisterProtocol()", count},
                        {"app.system.unregisterProtocol('a', 'b')", count},
                        {"app.system.unregisterProtocol(null)", type},
                        {"app.system.unregisterProtocol('ulo')", "undefined"},
                        {"app.system.openExternal()", "undefined"},
                        {"app.system.openExternal(5)", "undefined"},
                        {"app.system.openExternal('https://a.example/', 2)", "undefined"},
                        {"app.capture.screen()", count},
                        {"app.capture.screen(function () {}, function () {})", count},
                        {"app.capture.screen('shoot')", type},
                        {"app.capture.screen({})", type},
                    });
  EXPECT_TRUE(browser_.opened.empty());
}

TEST_F(SystemScriptTest, HotKeysGoToTheServiceWhenThereIsOne) {
  JsTestPage page;
  page.Eval("app.system.registerHotKey(7, 'xs+k'); app.system.unregisterHotKey(7)");
  std::vector<std::string> calls;
  SetHotKeyServiceFactory([&calls]() { return std::make_unique<RecordingHotKeys>(&calls); });
  page.Eval(
      "app.system.registerHotKey(31012, 'x+0xF70F'); app.system.unregisterHotKey(0);"
      "app.system.unregisterHotKey(31012)");
  EXPECT_EQ(calls, (std::vector<std::string>{"register 31012 x+0xF70F", "unregister 31012"}));
}

TEST_F(SystemScriptTest, OnlyWebAndMailLinksAreOpened) {
  JsTestPage page;
  page.Eval(
      "['https://chat.example/help?a=1', 'file:///etc/passwd', 'javascript:alert(1)',"
      " 'ulo:chat', '/usr/bin/xterm', '', 'mailto:ann@example.org?subject=Hi',"
      " 'mailto:ann@example.org?attach=/etc/passwd', 'HTTP://Upper.example/']"
      ".forEach(u => app.system.openExternal(u))");
  EXPECT_EQ(browser_.opened, (std::vector<std::string>{"https://chat.example/help?a=1",
                                                       "mailto:ann@example.org?subject=Hi",
                                                       "HTTP://Upper.example/"}));
}

TEST_F(SystemScriptTest, DisplayDescriptors) {
  FakeScreens screens;
  ScopedDefaultScreens scoped(&screens);
  JsTestPage page;
  const char* kRead = "JSON.stringify(app.system.displays)";
  EXPECT_EQ(page.Eval(kRead), "\"[]\"") << "no monitor";
  // Screen coordinates: y upwards from the primary screen's bottom edge.
  struct {
    const char* name;
    std::vector<Screen> screens;
    const char* expected;
  } cases[] = {
      {"side by side, same height",
       {FakeScreens::MakeScreen(66, true, 0, 0, 1920, 1080, 30),
        FakeScreens::MakeScreen(67, false, 1920, 0, 1920, 1080)},
       "[{\"id\":66,\"isMain\":true,\"width\":1920,\"height\":1080,\"x\":0,\"y\":0},"
       "{\"id\":67,\"isMain\":false,\"width\":1920,\"height\":1080,\"x\":1920,\"y\":0}]"},
      {"smaller, top-aligned on the left",
       {FakeScreens::MakeScreen(70, true, 0, 0, 2560, 1440),
        FakeScreens::MakeScreen(71, false, -1280, 416, 1280, 1024)},
       "[{\"id\":70,\"isMain\":true,\"width\":2560,\"height\":1440,\"x\":0,\"y\":0},"
       "{\"id\":71,\"isMain\":false,\"width\":1280,\"height\":1024,\"x\":-1280,\"y\":0}]"},
      {"taller, below and offset, fractional scale truncated",
       {FakeScreens::MakeScreen(5, true, 0, 0, 1366.5, 768.9),
        FakeScreens::MakeScreen(9, false, 100, -1200, 1600, 1200)},
       "[{\"id\":5,\"isMain\":true,\"width\":1366,\"height\":768,\"x\":0,\"y\":0},"
       "{\"id\":9,\"isMain\":false,\"width\":1600,\"height\":1200,\"x\":100,\"y\":768}]"},
  };
  for (const auto& c : cases) {
    screens.screens = c.screens;
    EXPECT_EQ(
        page.Eval(kRead), std::string("\"") +
                              [&] {
                                std::string escaped;
                                for (char ch : std::string(c.expected)) {
                                  if (ch == '"') escaped += '\\';
                                  escaped += ch;
                                }
                                return escaped;
                              }() +
                              "\"")
        << c.name;
  }
  EXPECT_EQ(page.Eval("var d = app.system.displays[0]; d.x = 99; d.x"), "0") << "read-only";
  EXPECT_EQ(page.Eval("app.system.displays === app.system.displays"), "false") << "built afresh";
}

TEST_F(SystemScriptTest, ScreenChangesRaiseSystemDisplays) {
  FakeScreens screens;
  ScopedDefaultScreens scoped(&screens);
  SystemObject::GetInstance()->WatchDisplays();
  JsTestPage page;
  page.Eval(
      "globalThis.heard = []; app.events.register('system.displays', function (n) {"
      " heard.push(n + ' ' + arguments.length + ' ' + app.system.displays.length) })");
  screens.screens = {FakeScreens::MakeScreen(1, true, 0, 0, 800, 600)};
  screens.FireChange();
  screens.screens.push_back(FakeScreens::MakeScreen(2, false, 800, 0, 800, 600));
  screens.FireChange();
  EXPECT_EQ(page.Eval("heard.join('|')"), "\"system.displays 1 1|system.displays 1 2\"");
}

TEST_F(SystemScriptTest, SleepHandshakeFromThePage) {
  std::vector<std::string> raised;
  JsTestPage page;
  page.Eval(
      "globalThis.heard = []; app.events.register('system.sleep', function (n, v, d) {"
      " heard.push(n + ' ' + v + ' [' + d + ']'); if (v === 1) app.system.readyToSleep() })");
  PDSystemListener* listener = PDSystemListener::GetInstance();
  listener->StartPowerEvents(std::make_unique<AvailablePowerMonitor>());
  listener->OnPrepareForSleep(true);
  EXPECT_FALSE(listener->sleep_pending()) << "the listener answered during dispatch";
  listener->OnPrepareForSleep(false);
  EXPECT_EQ(page.Eval("heard.join('|')"), "\"system.sleep 1 []|system.sleep 0 []\"");
}

TEST_F(SystemScriptTest, UrlsQueuedBeforeTheFirstListenerFollowTheAppcmd) {
  CommandLine::Init(2, std::vector<const char*>{"nimbral", "--appcmd=ulo:start"}.data());
  PDSystemListener* listener = PDSystemListener::GetInstance();
  listener->OnUrlEvent("ulo:one");
  listener->OnUrlEvent("mailto:x@y");
  listener->OnUrlEvent("ULO:two");
  JsTestPage page;
  page.Eval(
      "globalThis.cmds = []; app.events.register('app.oncommand', function (n, v, d) {"
      " cmds.push(v + ' ' + d) })");
  PumpHostIdle();
  listener->OnUrlEvent("ulo:three");
  JsTestPage second;
  second.Eval("app.events.register('app.oncommand', function () {})");
  PumpHostIdle();
  EXPECT_EQ(page.Eval("cmds.join('|')"), "\"0 ulo:start|0 ulo:one|0 ULO:two|0 ulo:three\"");
}

TEST_F(SystemScriptTest, CaptureDeliversBase64OrNullOncePerCall) {
  int calls = 0;
  CaptureService::GetInstance()->set_capturer_for_testing([&calls](std::string* png) {
    if (++calls == 2) return false;  // cancelled
    *png = std::string("\x89PNG\r\n\x1a\n", 8) + "ab";
    return true;
  });
  JsTestPage page;
  page.Eval(
      "globalThis.got = [];"
      "app.capture.screen(function (image) { got.push(image) });"
      "app.capture.screen(function (image) { got.push(image); return 5 })");
  ASSERT_TRUE(PumpHostUntil([&page] { return page.Eval("got.length") == "2"; }));
  EXPECT_EQ(page.Eval("JSON.stringify(got)"), "\"[\\\"iVBORw0KGgphYg==\\\",null]\"");
}

TEST_F(SystemScriptTest, CaptureTooLargeForOneMessageGetsNullOnceWithALogLine) {
  struct {
    size_t png_bytes;
    bool whole;  // the callback gets the image; else null and one log line
  } cases[] = {{11u << 20, true}, {20u << 20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.png_bytes);
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(c.png_bytes - 8, 'p');
    CaptureService::GetInstance()->set_capturer_for_testing([&png](std::string* out) {
      *out = png;
      return true;
    });
    testing::TraceCapture log("");
    JsTestPage page;
    page.Eval(
        "globalThis.got = [];"
        "app.capture.screen(function (image) { got.push(image === null ? null : image.length) })");
    ASSERT_TRUE(PumpHostUntil([&page] { return page.Eval("got.length") != "0"; }, 60000));
    PumpHostIdle();
    const std::string expected =
        c.whole ? "[" + std::to_string(Base64Encode(png).size()) + "]" : "[null]";
    EXPECT_EQ(page.Eval("JSON.stringify(got)"), "\"" + expected + "\"");
    int limit_lines = 0;
    for (const std::string& line : log.messages()) {
      if (line.find("16 MB") != std::string::npos) ++limit_lines;
    }
    EXPECT_EQ(limit_lines, c.whole ? 0 : 1);
  }
}

}  // namespace
}  // namespace nimbral
