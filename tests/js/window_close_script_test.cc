// A page that closes its own window from inside a callback the window runs:
// onclose, onmove, the cloak callback, menu callbacks and terminate
// listeners. Real frame windows on the fake engine (whose host window closes
// at once, as a destroyed native window does); the window must outlive every
// call still running inside it, and a closed window must not be touched again.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/AppObject.h"
#include "api/AppWindowList.h"
#include "api/EventObject.h"
#include "api/MenuObject.h"
#include "api/ScriptInstaller.h"
#include "api/WindowObject.h"
#include "bridge/host/BridgeHost.h"
#include "core/ApplicationMenus.h"
#include "core/CommandLine.h"
#include "main/FrameWindowRegistry.h"
#include "main/WindowType.h"
#include "platform/PlainNativeWindow.h"
#include "tests/fakes/FakeEngine.h"
#include "tests/fakes/FakeScreens.h"
#include "tests/js/JsTestPage.h"

namespace nimbral {
namespace {

using testing_js::JsTestPage;
using testing_js::PumpHostIdle;
using testing_js::PumpHostUntil;

constexpr char kNotBound[] = "\"This is not a bound window object.\"";

class WindowCloseScriptTest : public ::testing::Test, public AppTerminationDelegate {
 protected:
  void SetUp() override {
    CommandLine::Init(1, std::vector<const char*>{"nimbral"}.data());
    BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
    ApplicationMenus::GetInstance()->ResetForTesting();
    MenuObject::ResetForTesting();
    AppWindowList::GetInstance()->ResetForTesting();
    EventManager::ResetForTesting();
    AppObjectImpl::GetInstance()->ResetForTesting();
    AppObjectImpl::GetInstance()->set_termination_delegate(this);
    // A second screen on the right: moving there runs onmove.
    screens_.screens = {FakeScreens::MakeScreen(7, true, 0, 0, 1440, 900, 30),
                        FakeScreens::MakeScreen(8, false, 1440, 0, 1280, 1024)};
    SetWindowObjectSource([this](const ScriptFrame&) {
      BrowserFrameWindow* window = registry_.Find(handle_);
      return window ? window->window_object()->CreateScriptObject() : CefRefPtr<CefV8Value>();
    });
  }
  void TearDown() override {
    SetWindowObjectSource(nullptr);
    AppObjectImpl::GetInstance()->set_termination_delegate(nullptr);
    AppObjectImpl::GetInstance()->ResetForTesting();
    EventManager::ResetForTesting();
    AppWindowList::GetInstance()->ResetForTesting();
    ApplicationMenus::GetInstance()->ResetForTesting();
    MenuObject::ResetForTesting();
  }

  // A frame window with a browser on a page, listed in app.appWindows.
  BrowserFrameWindow* Open(int type) {
    BrowserFrameWindow* window = registry_.Create(engine_, type);
    handle_ = window->handle();
    auto browser = std::make_shared<FakeBrowser>(1, handle_);
    browser->frame->url = "http://www.nimbral.example/app/";
    window->SetBrowser(browser);
    window->set_is_main_window(type == kMainWindowType);
    window->native().SetFrame({100, 100, 400, 300});
    window->OnLoadingStateChange(false);  // joins the application's list
    return window;
  }

  static PlainNativeWindow& Plain(BrowserFrameWindow* window) {
    return static_cast<PlainNativeWindow&>(window->native());
  }

  // AppTerminationDelegate.
  void CloseAllWindows() override { registry_.CloseAll(); }
  void ReadyToTerminate() override { ++ready_; }

  FakeScreens screens_;
  ScopedDefaultScreens scoped_screens_{&screens_};
  FakeEngine engine_;
  FrameWindowRegistry registry_;
  WindowHandle handle_ = kNullWindowHandle;
  int ready_ = 0;
};

// Each script closes the window from a callback the window runs while a call
// of its own is still under way; the page goes on afterwards.
TEST_F(WindowCloseScriptTest, PageScriptClosesItsWindowFromItsOwnCallbacks) {
  struct Case {
    const char* what;
    const char* script;
    const char* expected;
  } cases[] = {
      {"close inside onclose",
       "var n = 0; appWindow.onclose = function () { n++; appWindow.close(); };"
       "appWindow.close(); n",
       "1"},
      {"close inside onclose, twice more",
       "var n = 0; appWindow.onclose = function () { n++; appWindow.close(); appWindow.close(); };"
       "appWindow.close(); n",
       "1"},
      {"onmove closes while center moves to another screen",
       "appWindow.onmove = function () { appWindow.close(); };"
       "try { appWindow.center(8); 'went on' } catch (e) { e.message }",
       "\"went on\""},
      {"onmove closes while fitToScreen moves to another screen",
       "appWindow.onmove = function () { appWindow.close(); };"
       "try { appWindow.fitToScreen(8, true); 'went on' } catch (e) { e.message }",
       "\"went on\""},
      {"onmove closes inside moveTo",
       "appWindow.onmove = function () { appWindow.close(); }; appWindow.moveTo(5, 5); 1", "1"},
      {"onmove closes inside resizeTo",
       "appWindow.onmove = function () { appWindow.close(); }; appWindow.resizeTo(500, 500); 1",
       "1"},
      {"onmove and onclose both close",
       "var n = 0; appWindow.onclose = function () { n++; appWindow.close(); };"
       "appWindow.onmove = function () { appWindow.close(); }; appWindow.moveTo(9, 9); n",
       "1"},
      {"the menu update closes before the pop-up shows",
       "appWindow.setMenuCallbacks(null, function () { appWindow.close(); });"
       "appWindow.showPopupMenu([{title: 'A', tag: 5}], 1, 1); 1",
       "1"},
      {"a terminate listener closes its own window",
       "app.events.register('app.terminate', function () { appWindow.close(); return 0; });"
       "app.terminate()",
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventManager::ResetForTesting();
    AppObjectImpl::GetInstance()->ResetForTesting();
    Open(kPopupWindowType);
    JsTestPage page;
    EXPECT_EQ(page.Eval(c.script), c.expected);
    PumpHostIdle();
    EXPECT_EQ(0u, registry_.size());
    EXPECT_TRUE(AppWindowList::GetInstance()->windows().empty());
    EXPECT_EQ(page.Eval("try { appWindow.close() } catch (e) { e.message }"), kNotBound);
  }
}

TEST_F(WindowCloseScriptTest, CloakCallbackClosesItsWindow) {
  BrowserFrameWindow* window = Open(kPopupWindowType);
  JsTestPage page;
  page.Eval(
      "var n = 0; appWindow.onclose = function () { n++; };"
      "appWindow.cloak(function () { appWindow.close(); })");
  Plain(window).PaintCloak();
  EXPECT_EQ(0u, registry_.size());
  EXPECT_EQ(page.Eval("n"), "1");
}

// A menu command whose callback closes the window and then declines it: the
// window's own fallback (its edit actions, its close command) must not run on
// the closed window.
TEST_F(WindowCloseScriptTest, MenuCommandCallbackClosesItsWindow) {
  for (int tag : {31012, 31001}) {
    SCOPED_TRACE(tag);
    BrowserFrameWindow* window = Open(kPopupWindowType);
    JsTestPage page;
    page.Eval(
        "app.menu = [{title: 'Copy', tag: 31012}, {title: 'Close', tag: 31001}];"
        "var n = 0; appWindow.onclose = function () { n++; };"
        "appWindow.setMenuCallbacks(function () { appWindow.close(); return false; }, null)");
    window->HandleMenuActionForTag(tag);
    PumpHostIdle();
    EXPECT_EQ(0u, registry_.size());
    EXPECT_EQ(page.Eval("n"), "1");
  }
}

// The main window's close callback closes it again while the application
// quits: every window closes once and termination finishes.
TEST_F(WindowCloseScriptTest, MainWindowClosingItselfWhileTheApplicationQuits) {
  Open(kMainWindowType);
  JsTestPage page;
  EXPECT_EQ(page.Eval("globalThis.n = 0;"
                      "appWindow.onclose = function () { n++; appWindow.close(); };"
                      "app.terminate()"),
            "1");
  EXPECT_TRUE(PumpHostUntil([this]() { return registry_.size() == 0 && ready_ == 1; }));
  EXPECT_EQ(page.Eval("n"), "1");
}

}  // namespace
}  // namespace nimbral
