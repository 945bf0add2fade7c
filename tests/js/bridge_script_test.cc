// Page script against the real host objects, through the real bridge.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/AppObject.h"
#include "api/EventObject.h"
#include "api/RelayObject.h"
#include "api/ScriptInstaller.h"
#include "bridge/host/BridgeHost.h"
#include "core/AppConfig.h"
#include "core/CommandLine.h"
#include "engine/ScriptBridgePort.h"
#include "tests/js/JsTestPage.h"

namespace nimbral {
namespace {

using testing_js::JsTestPage;
using testing_js::PumpHostIdle;
using testing_js::PumpHostUntil;

// One script to run in a page and the exact text Eval must return. A string result keeps its JSON
// quotes, as in "\"Nimbral\"", while numbers, booleans, null and undefined are bare.
struct ScriptCase {
  const char* script;
  const char* expected;
};

// Fixture shared by every test here. SetUp clears host script state. TearDown clears the event
// manager and the relay singleton, so listeners and a stored onreply from one test never reach the
// next. Tests that install hooks, sources or delegates remove them themselves before returning.
class BridgeScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_js::ResetHostScriptState(); }
  void TearDown() override {
    EventManager::ResetForTesting();
    RelayObject::GetInstance()->ResetForTesting();
  }

  // Runs the cases in order on one page, so a later script sees globals an earlier one left
  // behind, such as h and hits in RegistrationShapesAndErrors. The failing script is streamed into
  // the failure message.
  static void ExpectCases(JsTestPage& page, const std::vector<ScriptCase>& cases) {
    for (const ScriptCase& c : cases) EXPECT_EQ(page.Eval(c.script), c.expected) << c.script;
  }
};

// JsTestPage(false) builds a sub frame. The installer gives app, app.events and relayMessage to
// the main frame only.
TEST_F(BridgeScriptTest, MainFrameGetsObjectsAndSubFrameGetsNone) {
  JsTestPage main_page;
  JsTestPage sub_frame(false);
  EXPECT_EQ(main_page.Eval("typeof app + ' ' + typeof app.events + ' ' + typeof relayMessage"),
            "\"object object object\"");
  EXPECT_EQ(sub_frame.Eval("typeof app + ' ' + typeof relayMessage"), "\"undefined undefined\"");
}

TEST_F(BridgeScriptTest, WindowAndNotificationObjectsFollowTheirRules) {
  // Builds an object source whose objects carry a read-only kind. The probe reports that kind, or
  // '-' when the global is not installed, so one string shows both objects at once.
  auto marker = [](const char* text) {
    return [text](const ScriptFrame&) {
      auto object = CefV8Value::CreateObject(nullptr);
      object->SetValue("kind", CefV8Value::CreateString(text), V8_PROPERTY_ATTRIBUTE_READONLY);
      return object;
    };
  };
  SetWindowObjectSource(marker("window"));
  SetNotificationObjectSource(marker("toast"));
  const char* kProbe =
      "[typeof appWindow == 'object' ? appWindow.kind : '-',"
      " typeof appNotification == 'object' ? appNotification.kind : '-'].join()";
  // appNotification appears only in a main frame at exactly the notification URL: adding ?x=1 is
  // enough to lose it. appWindow appears in any main frame, and a sub frame gets neither.
  struct {
    bool is_main;
    const char* url;
    const char* expected;
  } cases[] = {
      {true, "app://notification/content.html", "\"window,toast\""},
      {true, "app://notification/content.html?x=1", "\"window,-\""},
      {true, "http://www.nimbral.example/app/", "\"window,-\""},
      {false, "app://notification/content.html", "\"-,-\""},
  };
  for (const auto& c : cases) {
    JsTestPage page(c.is_main, c.url);
    EXPECT_EQ(page.Eval(kProbe), c.expected) << c.url;
  }
  // Cleared here so pages built in later tests get neither object.
  SetWindowObjectSource(nullptr);
  SetNotificationObjectSource(nullptr);
}

// Assignments in sloppy mode are silently dropped and leave the installed value. The strict-mode
// case throws, which shows the properties are read-only rather than reset after each write.
TEST_F(BridgeScriptTest, InstalledPropertiesAreReadOnly) {
  JsTestPage page;
  ExpectCases(page,
              {
                  {"app.name = 'other'; app.name", "\"Nimbral\""},
                  {"var before = app; app = 1; app === before", "true"},
                  {"app.events = 0; typeof app.events", "\"object\""},
                  {"relayMessage = null; typeof relayMessage", "\"object\""},
                  {"app.calc = null; typeof app.calc", "\"function\""},
                  {"'use strict'; try { app.name = 'x'; 'no' } catch (e) { 'threw' }", "\"threw\""},
              });
}

// Globals set on the first context let the test tell a kept context from a new one.
TEST_F(BridgeScriptTest, ReloadInstallsAfreshAndSecondInstallAddsNothing) {
  JsTestPage page;
  page.Eval("globalThis.marker = 1; globalThis.firstApp = app");
  // The installer runs again on the same context: the existing app is kept.
  for (const auto& context : page.connection()->contexts()) OnScriptContextCreated(context);
  // Running the installer again on a live context adds nothing: app is still the object saved in
  // firstApp.
  EXPECT_EQ(page.Eval("app === firstApp"), "true");
  page.Navigate(true, "http://www.nimbral.example/app/");
  // Navigation creates a fresh context. The page's marker is gone, and app works again there:
  // calc(9, 3) gives 3.
  EXPECT_EQ(page.Eval("typeof marker + ' ' + app.calc(9, 3)"), "\"undefined 3\"");
}

// Object.keys order is compared exactly, so adding, removing or reordering a member of app changes
// this string. Without a config file, validityId is null and clientArgs is empty. blankWindowUrl
// takes a string as is, while the number 5 turns it into "". app.info.name stays read-only.
TEST_F(BridgeScriptTest, AppTableAndPlainMembers) {
  JsTestPage page;
  ExpectCases(
      page,
      {
          {"Object.keys(app).join()",
           "\"addInternalUrl,appWindows,autolaunch,blankWindowUrl,calc,clientArgs,"
           "dockIcon,dockMenu,info,log,mainUrl,menu,name,removeInternalUrl,"
           "setNotificationOptions,terminate,validityId,auth,ULOLogger,capture,events,jsonConsole,"
           "jsonLog,"
           "network,notifications,system\""},
          {"app.mainUrl", "\"http://www.nimbral.example/\""},
          {"app.validityId", "null"},
          {"app.clientArgs", "\"\""},
          {"app.info.name + ' ' + app.info.version", "\"Nimbral 8.0.0.6\""},
          {"app.info.update.version", "undefined"},
          {"try { app.info.update.install() } catch (e) { e.message }", "\"No update available\""},
          {"app.info.name = 'x'; app.info.name", "\"Nimbral\""},
          {"app.blankWindowUrl = 'about:blank#x'; app.blankWindowUrl", "\"about:blank#x\""},
          {"app.blankWindowUrl = 5; app.blankWindowUrl", "\"\""},
          {"app.log('hello'); app.log(1); app.log(); app.log('a', 'b')", "undefined"},
          {"app.addInternalUrl(5); app.removeInternalUrl()", "undefined"},
      });
}

// Everything after the first '=' of the switch is kept, including a second '=' and the space: "a=b
// c".
TEST_F(BridgeScriptTest, ClientArgsComesFromTheSwitch) {
  CommandLine::Init(2, std::vector<const char*>{"nimbral", "--clientArgs=a=b c"}.data());
  JsTestPage page;
  EXPECT_EQ(page.Eval("app.clientArgs"), "\"a=b c\"");
}

// calc divides integers, truncating toward zero: 7/2 gives 3 and -7/2 gives -3. 7.0 passes as an
// integer because it has no fraction, while 7.5 does not. 2147483648 is one above the int32
// maximum, so it is a type error. -2147483648 / -1 would give 2147483648, which does not fit
// int32, so it reports overflow instead.
TEST_F(BridgeScriptTest, CalcChecksArgumentsExactly) {
  JsTestPage page;
  const char* kThrow = "try { %s } catch (e) { 'throws ' + e.message }";
  // Puts each call inside the try/catch template, so a thrown error comes back as text starting
  // with 'throws '. The 256-byte buffer bounds the formatted script.
  auto wrap = [kThrow](const char* call) {
    char text[256];
    std::snprintf(text, sizeof text, kThrow, call);
    return std::string(text);
  };
  struct {
    const char* call;
    const char* expected;
  } cases[] = {
      {"app.calc(7, 2)", "3"},
      {"app.calc(-7, 2)", "-3"},
      {"app.calc(7.0, 2)", "3"},  // an integral double is an integer
      {"app.calc()", "\"throws invalid argument count\""},
      {"app.calc(7, 2, 1)", "\"throws invalid argument count\""},
      {"app.calc('7', 2)", "\"throws invalid argument type\""},
      {"app.calc(7.5, 2)", "\"throws invalid argument type\""},
      {"app.calc(2147483648, 2)", "\"throws invalid argument type\""},
      {"app.calc(1, 0)", "\"throws division by zero\""},
      {"app.calc(-2147483648, -1)", "\"throws integer overflow\""},
  };
  for (const auto& c : cases) EXPECT_EQ(page.Eval(wrap(c.call)), c.expected) << c.call;
}

// jsonConsole and jsonLog are one object: a property set through one is read through the other.
// config takes exactly 2 arguments and configEx exactly 4. log refuses a number, while open
// accepts arguments of any type.
TEST_F(BridgeScriptTest, DebugConsoleIsOneObjectWithExactChecks) {
  JsTestPage page;
  ExpectCases(
      page,
      {
          {"app.jsonConsole === app.jsonLog", "true"},
          {"app.jsonConsole.extra = 7; app.jsonLog.extra", "7"},
          {"app.jsonConsole.config('a', 'b'); app.jsonLog.configEx('a', 'b', 'c', 'd')",
           "undefined"},
          {"try { app.jsonConsole.config('a', 'b', 'c') } catch (e) { e.message }",
           "\"invalid argument count\""},
          {"try { app.jsonLog.log('a', 1) } catch (e) { e.message }", "\"invalid argument type\""},
          {"try { app.jsonLog.configEx('a') } catch (e) { e.message }",
           "\"invalid argument count\""},
          {"app.jsonConsole.open(1, {}, null, 'x')", "undefined"},
      });
}

// Events ---------------------------------------------------------------------------

TEST_F(BridgeScriptTest, ListenerResultsCombine) {
  // Each case registers two listeners and compares FireEvent's combined result with whether the
  // second ran (calls 11 means both ran, 1 only the first). Traced cases: 0 then 1 gives 1 and
  // both run; 1 then 2 gives 3 and both run. A first result of 2, 3 or 5 keeps the second from
  // running, and its value stands. Results of true, an object or 1.5 count as 0, and undefined
  // adds nothing.
  JsTestPage page;
  struct {
    const char* first;
    const char* second;
    int expected;
    bool second_called;
  } cases[] = {
      {"0", "1", 1, true},  {"2", "1", 2, false},        {"1", "2", 3, true},
      {"5", "1", 5, false}, {"true", "'1'", 0, true},    {"{}", "1.5", 0, true},
      {"3", "0", 3, false}, {"undefined", "4", 4, true},
  };
  // A fresh event name per case, together with the reset at the top of the loop, keeps listeners
  // from earlier cases out of each fire.
  int n = 0;
  for (const auto& c : cases) {
    EventManager::ResetForTesting();
    std::string event = "test.combine" + std::to_string(n++);
    page.Eval(
        "globalThis.calls = 0;"
        "app.events.register('" +
        event + "', function () { calls++; return " + c.first +
        " });"
        "app.events.register('" +
        event + "', function () { calls += 10; return " + c.second + " });");
    EXPECT_EQ(FireEvent(event.c_str()), c.expected) << c.first << ", " << c.second;
    EXPECT_EQ(page.Eval("calls"), c.second_called ? "11" : "1") << c.first << ", " << c.second;
  }
}

// A listener receives the event name first, then the value and data passed to FireEvent: (1, "zz")
// from the host, nothing more when none is given. A page-side fire passes its own arguments the
// same way. Firing 'nobody', which has no listener, adds no entry.
TEST_F(BridgeScriptTest, ListenersGetNameValueAndData) {
  JsTestPage page;
  page.Eval(
      "globalThis.seen = [];"
      "app.events.register('system.sleep', function () { seen.push([...arguments]) });"
      "app.events.register('page.own', function () { seen.push([...arguments]) });");
  FireEvent("system.sleep", 1, CefString("zz"));
  FireEvent("system.sleep");
  page.Eval("app.events.fire('page.own', 1, 2); app.events.fire('nobody', 3)");
  EXPECT_EQ(page.Eval("JSON.stringify(seen)"),
            "\"[[\\\"system.sleep\\\",1,\\\"zz\\\"],[\\\"system.sleep\\\"],"
            "[\\\"page.own\\\",1,2]]\"");
}

// The array case throws at element 5, yet hits becomes 2 afterwards, so both 'a.one' before the
// bad element and 'a.two' after it were registered. An empty array is accepted. Unregistering a
// name that was never registered returns undefined without error.
TEST_F(BridgeScriptTest, RegistrationShapesAndErrors) {
  JsTestPage page;
  ExpectCases(
      page,
      {
          {"try { app.events.fire() } catch (e) { e.message }", "\"invalid argument count\""},
          {"try { app.events.fire(1) } catch (e) { e.message }", "\"invalid argument type\""},
          {"try { app.events.register('x') } catch (e) { e.message }",
           "\"invalid argument count\""},
          {"try { app.events.register(1, function () {}) } catch (e) { e.message }",
           "\"invalid argument type\""},
          {"try { app.events.unregister('x', 1) } catch (e) { e.message }",
           "\"invalid argument type\""},
          {"globalThis.hits = 0; globalThis.h = function () { hits++ };"
           "try { app.events.register(['a.one', 5, 'a.two'], h) } catch (e) { e.message }",
           "\"invalid argument type in array element\""},
          {"app.events.fire('a.one'); app.events.fire('a.two'); hits", "2"},
          {"app.events.register([], h); app.events.unregister(['a.one', 'a.two'], h);"
           "app.events.fire('a.one'); app.events.fire('a.two'); hits",
           "2"},
          {"app.events.unregister('never', h); app.events.unregister('a.one', h)", "undefined"},
      });
}

// f is registered twice and g once, so the first fire counts 3. One unregister of f removes both
// copies, leaving only g: n goes to 4 and listener_count reports 1. g has the same source as f,
// but it is a different function and stays.
TEST_F(BridgeScriptTest, UnregisterRemovesEveryCopyByIdentity) {
  JsTestPage page;
  page.Eval(
      "globalThis.n = 0; globalThis.f = function () { n++ };"
      "globalThis.g = function () { n++ };"  // same source, other function
      "app.events.register('dup', f); app.events.register('dup', f);"
      "app.events.register('dup', g)");
  FireEvent("dup");
  EXPECT_EQ(page.Eval("n"), "3");
  page.Eval("app.events.unregister('dup', f)");
  FireEvent("dup");
  EXPECT_EQ(page.Eval("n"), "4");
  EXPECT_EQ(EventManager::GetInstance()->listener_count("dup"), 1u);
}

// The throw counts as 0 and does not stop dispatch, so the combined result is the second
// listener's 1.
TEST_F(BridgeScriptTest, ThrowingListenerCountsZeroAndNextRuns) {
  JsTestPage page;
  page.Eval(
      "globalThis.after = false;"
      "app.events.register('boom', function () { throw new Error('bad') });"
      "app.events.register('boom', function () { after = true; return 1 })");
  EXPECT_EQ(FireEvent("boom"), 1);
  EXPECT_EQ(page.Eval("after"), "true");
}

// Listeners are shared across pages: a fire from the main window reaches the notification page.
// The fire returns undefined in the page that made it.
TEST_F(BridgeScriptTest, ListenerInOnePageHearsEventFiredInAnother) {
  JsTestPage main_window;
  JsTestPage notification_page(true, "app://notification/content.html");
  notification_page.Eval(
      "globalThis.heard = '';"
      "app.events.register('chat.new', function (name, who) { heard = name + ':' + who;"
      "  app.log('heard ' + who); return 1 })");
  EXPECT_EQ(main_window.Eval("app.events.fire('chat.new', 'ann')"), "undefined");
  EXPECT_EQ(notification_page.Eval("heard"), "\"chat.new:ann\"");
}

// 'nested' is registered but never fired. 'sum' calls back into the host during dispatch and gets
// calc(12, 3) = 4. 'outer' fires 'sum' from inside its own dispatch and still returns 1.
TEST_F(BridgeScriptTest, ListenerCallingTheHostDuringDispatchIsServed) {
  JsTestPage page;
  page.Eval(
      "app.events.register('nested', function () {"
      "  return app.calc(9, 3) + app.events.fire('inner') === undefined ? 0 : 0 })");
  page.Eval("app.events.register('sum', function () { return app.calc(12, 3) })");
  EXPECT_EQ(FireEvent("sum"), 4);
  EXPECT_EQ(page.Eval("app.events.register('outer', function () {"
                      "  globalThis.inner = 0; app.events.fire('sum'); return 1 }); 'ok'"),
            "\"ok\"");
  EXPECT_EQ(FireEvent("outer"), 1);
}

// a, running first, removes itself and b and adds c.
TEST_F(BridgeScriptTest, ChangingListenersDuringDispatchIsSafe) {
  JsTestPage page;
  page.Eval(
      "globalThis.order = [];"
      "globalThis.a = function () { order.push('a'); app.events.unregister('e', a);"
      "  app.events.unregister('e', b); app.events.register('e', c) };"
      "globalThis.b = function () { order.push('b') };"
      "globalThis.c = function () { order.push('c') };"
      "app.events.register('e', a); app.events.register('e', b)");
  FireEvent("e");
  FireEvent("e");
  // The first dispatch walked its snapshot (a, b); the second sees only c.
  EXPECT_EQ(page.Eval("order.join()"), "\"a,b,c\"");
}

// With no page and no listener, the host's fire returns 0. Unregistering a new function that was
// never registered leaves the registered listener in place, so the fire gives 1.
TEST_F(BridgeScriptTest, NoSinkBeforeFirstRegistration) {
  EXPECT_EQ(FireEvent("network.available", 1, CefString()), 0);
  JsTestPage page;
  page.Eval(
      "app.events.register('x', function () { return 1 });"
      "app.events.unregister('x', function () {})");
  EXPECT_EQ(FireEvent("x"), 1);
}

// A fire from a thread other than the UI thread returns 8 at once. The listener has not run yet:
// got changes only after PumpHostIdle runs the deferred dispatch on the UI thread.
TEST_F(BridgeScriptTest, RaiseFromAnotherThreadIsDeferredToUiThread) {
  JsTestPage page;
  page.Eval(
      "globalThis.got = 0; app.events.register('network.available',"
      "  function (name, value) { got = value })");
  int32_t result = -1;
  std::thread other([&result]() { result = FireEvent("network.available", 1, CefString()); });
  other.join();
  EXPECT_EQ(result, 8);
  PumpHostIdle();
  EXPECT_EQ(page.Eval("got"), "1");
}

// Records each SetTrackInfoEnabled argument in order and counts ScriptIsReadyForEvents calls.
class RecordingHooks : public EventHooks {
 public:
  void SetTrackInfoEnabled(bool enabled) override { track_info.push_back(enabled); }
  void ScriptIsReadyForEvents() override { ++ready; }
  std::vector<bool> track_info;
  int ready = 0;
};

// The hook is called with true only when the first system.trackInfo listener arrives and with
// false only when the last one leaves. Adding g and removing f produce no call.
TEST_F(BridgeScriptTest, TrackInfoHookFollowsFirstAndLastListener) {
  RecordingHooks hooks;
  SetEventHooks(&hooks);
  JsTestPage page;
  page.Eval(
      "globalThis.f = function () {}; globalThis.g = function () {};"
      "app.events.register('system.trackInfo', f); app.events.register('system.trackInfo', g)");
  EXPECT_EQ(hooks.track_info, std::vector<bool>{true});
  page.Eval("app.events.unregister('system.trackInfo', f)");
  EXPECT_EQ(hooks.track_info, std::vector<bool>{true});
  page.Eval("app.events.unregister('system.trackInfo', g)");
  EXPECT_EQ(hooks.track_info, (std::vector<bool>{true, false}));
  SetEventHooks(nullptr);
}

// The --appcmd text reaches the first app.oncommand listener once, as value 0 with the command as
// data. After unregister and register, PumpHostIdle delivers nothing new, yet the ready hook
// counts both registrations: 2.
TEST_F(BridgeScriptTest, StartupCommandDeliveredOnceThenReadySignalEachTime) {
  CommandLine::Init(2, std::vector<const char*>{"nimbral", "--appcmd=ulo:call?x=1"}.data());
  RecordingHooks hooks;
  SetEventHooks(&hooks);
  JsTestPage page;
  page.Eval(
      "globalThis.cmds = []; globalThis.f = function (n, v, d) { cmds.push(v + ' ' + d) };"
      "app.events.register('app.oncommand', f)");
  PumpHostIdle();
  page.Eval("app.events.unregister('app.oncommand', f); app.events.register('app.oncommand', f)");
  PumpHostIdle();
  EXPECT_EQ(page.Eval("cmds.join('|')"), "\"0 ulo:call?x=1\"");
  EXPECT_EQ(hooks.ready, 2);
  SetEventHooks(nullptr);
}

// Termination -----------------------------------------------------------------------

class RecordingTermination : public AppTerminationDelegate {
 public:
  void CloseAllWindows() override { ++closed; }
  void ReadyToTerminate() override { ++ready; }
  // Counters read by the termination tests after PumpHostIdle.
  int closed = 0;
  int ready = 0;
};

// The event manager and the app object are reset each round so a previous round's listener or
// started termination does not carry over. A listener's 1 or 3 becomes terminate()'s result and
// closes no window. A listener returning 2 yields 1, and windows close once.
TEST_F(BridgeScriptTest, TerminateHonoursListenerVeto) {
  RecordingTermination termination;
  AppObjectImpl::GetInstance()->set_termination_delegate(&termination);
  JsTestPage page;
  struct {
    const char* listener;
    const char* first;
    int closed;
  } cases[] = {
      {"return 1", "1", 0},
      {"return 3", "3", 0},
      {"return 2", "1", 1},  // stop without handled: termination goes on
  };
  for (const auto& c : cases) {
    EventManager::ResetForTesting();
    AppObjectImpl::GetInstance()->ResetForTesting();
    termination.closed = 0;
    page.Eval(std::string("app.events.register('app.terminate', function () { ") + c.listener +
              " })");
    EXPECT_EQ(page.Eval("app.terminate()"), c.first) << c.listener;
    PumpHostIdle();
    EXPECT_EQ(termination.closed, c.closed) << c.listener;
  }
  // The third round started termination, so a further call returns 0, and ReadyToTerminate has
  // been called only once over all rounds.
  EXPECT_EQ(page.Eval("app.terminate()"), "0");  // termination has started
  EXPECT_EQ(termination.ready, 1);
  AppObjectImpl::GetInstance()->set_termination_delegate(nullptr);
}

// With no listener, the first terminate() returns 1 and starts termination, and the second returns
// 0. After pumping, windows close once and ReadyToTerminate runs once.
TEST_F(BridgeScriptTest, TerminateWithoutListenersClosesEverything) {
  RecordingTermination termination;
  AppObjectImpl::GetInstance()->set_termination_delegate(&termination);
  JsTestPage page;
  EXPECT_EQ(page.Eval("[app.terminate(), app.terminate()].join()"), "\"1,0\"");
  PumpHostIdle();
  EXPECT_EQ(termination.closed, 1);
  EXPECT_EQ(termination.ready, 1);
  AppObjectImpl::GetInstance()->set_termination_delegate(nullptr);
}

// Pages that go away or hang ----------------------------------------------------------

TEST_F(BridgeScriptTest, DeadContextsAndProcessesDoNotBreakDispatch) {
  // Three pages register the same counting listener. One then leaves its context and one has its
  // process killed, so each fire reaches only the survivor and totals 1.
  JsTestPage survivor;
  auto left = std::make_unique<JsTestPage>();
  auto killed = std::make_unique<JsTestPage>();
  for (JsTestPage* page : {left.get(), killed.get(), &survivor}) {
    page->Eval("globalThis.n = 0; app.events.register('tick', function () { n++; return 1 })");
  }
  left->LeaveContext();
  killed->Kill();
  EXPECT_EQ(FireEvent("tick"), 1);
  EXPECT_EQ(survivor.Eval("n"), "1");
  // Of the three pages' connections, 2 remain after the kill.
  EXPECT_EQ(BridgeHost::GetInstance()->connection_count(), 2u);
  // Destroying the two dead pages must not change dispatch: the next fire is still 1 and reaches
  // only the survivor.
  left.reset();
  killed.reset();
  EXPECT_EQ(FireEvent("tick"), 1);
  EXPECT_EQ(survivor.Eval("n"), "2");
}

// The fire is refused with the 32-level limit message instead of unfolding forever. The calc call
// afterwards shows the connection still works: 4 / 2 = 2.
TEST_F(BridgeScriptTest, SelfReferringArgumentsAreRefusedWithinLimits) {
  JsTestPage page;
  // Each level refers twice to the one object: unfolded it would never end.
  EXPECT_EQ(page.Eval("var o = {}; o.a = o; o.b = o; var l = [1]; l.push(l);"
                      "app.events.register('big', function () {});"
                      "try { app.events.fire('big', o, l) } catch (e) { e.message }"),
            "\"bridge limit: a value may nest at most 32 levels\"");
  EXPECT_EQ(page.Eval("app.calc(4, 2)"), "2");
}

// A function or object taken from app before the context left, and app itself, all give undefined
// afterwards instead of throwing.
TEST_F(BridgeScriptTest, ScriptOutlivingItsContextGetsUndefined) {
  JsTestPage page;
  page.Eval("globalThis.calc = app.calc; globalThis.info = app.info");
  page.LeaveContext();  // the document is detached but its script still runs
  EXPECT_EQ(page.Eval("[typeof calc(7, 2), typeof app.name, typeof info.update].join()"),
            "\"undefined,undefined,undefined\"");
}

// Call timeout is 200 ms while the slow listener spins for 1000 ms. FireEvent gets only the fast
// page's 2.
TEST_F(BridgeScriptTest, HungListenerTimesOutAndLateReplyIsDropped) {
  BridgeHost::GetInstance()->set_call_timeout_ms(200);
  JsTestPage slow;
  JsTestPage fast;
  slow.Eval(
      "app.events.register('slow', function () {"
      "  var t = Date.now(); while (Date.now() - t < 1000) {} return 1 })");
  fast.Eval("app.events.register('slow', function () { return 2 })");
  EXPECT_EQ(FireEvent("slow"), 2);  // the hung listener counts as 0
  // The predicate never becomes true, so this pumps the full 1200 ms, long enough for the slow
  // page's late reply to arrive and be discarded.
  PumpHostUntil([] { return false; }, 1200);
  // The late answer was dropped; the connection still works.
  EXPECT_EQ(slow.Eval("app.calc(8, 2)"), "4");
  // The slow listener still spins past the 200 ms timeout, so the second fire again gives 2.
  EXPECT_EQ(FireEvent("slow"), 2);
}

// A page whose web process waits for the UI process (inside window.open or a
// dialog) cannot answer: the host must not wait for it. A busy page script
// stands in for such a process below.
const char kBusyScript[] = "var t = Date.now(); while (Date.now() - t < 800) {}";

// Milliseconds elapsed since start, as a fractional double.
double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// While the page spins for 800 ms, the host sets two globals in its context. It must return in
// under 300 ms, well below both the busy time and the 2000 ms timeout. Both calls report true,
// even though 'kept' already exists. Once idle, 'late' holds the host value and ignores
// assignment, 'kept' keeps the page's own value, and the page is not marked unresponsive.
TEST_F(BridgeScriptTest, ObjectsForABusyPageArriveWithoutWaitingAndKeepThePagesOwn) {
  BridgeHost::GetInstance()->set_call_timeout_ms(2000);
  JsTestPage page;
  page.Eval("globalThis.kept = 'page'");
  CefRefPtr<CefV8Context> context = page.connection()->contexts().at(0);
  page.EvalAsync(kBusyScript);
  auto start = std::chrono::steady_clock::now();
  {
    ScopedV8Context scope(context);
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    EXPECT_TRUE(global->SetValueUnlessPresent("late", CefV8Value::CreateString("host"),
                                              V8_PROPERTY_ATTRIBUTE_READONLY));
    EXPECT_TRUE(global->SetValueUnlessPresent("kept", CefV8Value::CreateString("host"),
                                              V8_PROPERTY_ATTRIBUTE_READONLY));
  }
  EXPECT_LT(MsSince(start), 300);
  ASSERT_TRUE(PumpHostUntil([&] { return page.idle(); }));
  EXPECT_EQ(page.Eval("late + ' ' + kept + ' ' + (late = 1, late)"), "\"host page host\"");
  EXPECT_FALSE(page.connection()->unresponsive());
}

// Two nested ScopedPageWaitsForUi on one page make FireEvent skip it, giving 0 in under 300 ms
// instead of waiting out the 2000 ms timeout. Once both scopes end, waits_for_ui is false again
// and the page was never marked unresponsive. After the busy script finishes, the listener answers
// 1.
TEST_F(BridgeScriptTest, CallsIntoAPageWaitingForTheUiFailAtOnceWithoutMarkingIt) {
  BridgeHost::GetInstance()->set_call_timeout_ms(2000);
  JsTestPage page;
  page.Eval("app.events.register('probe', function () { return 1 })");
  const uint64_t page_id = page.connection()->contexts().at(0)->GetFrame().page_id;
  page.EvalAsync(kBusyScript);
  {
    ScopedPageWaitsForUi waits(page_id);
    ScopedPageWaitsForUi nested(page_id);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FireEvent("probe"), 0);
    EXPECT_LT(MsSince(start), 300);
  }
  EXPECT_FALSE(page.connection()->waits_for_ui());
  EXPECT_FALSE(page.connection()->unresponsive());
  ASSERT_TRUE(PumpHostUntil([&] { return page.idle(); }));
  EXPECT_EQ(FireEvent("probe"), 1);
}

// Relay -------------------------------------------------------------------------------

TEST_F(BridgeScriptTest, RelayCallsTheStoredFunctionOnce) {
  // onreply set in page a is visible as a function in page b. The first reply calls it with (1,
  // 'x') and clears it to null, so the second reply calls nothing.
  JsTestPage a;
  JsTestPage b;
  a.Eval("globalThis.got = []; relayMessage.onreply = function () { got.push([...arguments]) }");
  EXPECT_EQ(b.Eval("typeof relayMessage.onreply"), "\"function\"");
  b.Eval("relayMessage.reply(1, 'x'); relayMessage.reply(2)");
  EXPECT_EQ(a.Eval("JSON.stringify(got)"), "\"[[1,\\\"x\\\"]]\"");
  EXPECT_EQ(b.Eval("relayMessage.onreply"), "null");
}

// Only the last assigned value is kept, and a non-function such as 42 is stored as is. A reply
// clears the value to null even when it is not a function. A function that assigns a new onreply
// while it runs leaves that new value in place, so the second reply runs it: "second" becomes
// "second+again".
TEST_F(BridgeScriptTest, RelayKeepsOnlyTheLastValue) {
  JsTestPage a;
  ExpectCases(a, {
                     {"globalThis.r = '';"
                      "relayMessage.onreply = function () { r += 'first' };"
                      "relayMessage.onreply = function () { r += 'second' };"
                      "relayMessage.reply(); r",
                      "\"second\""},
                     {"relayMessage.onreply = 42; relayMessage.onreply", "42"},
                     {"relayMessage.reply('x'); relayMessage.onreply", "null"},
                     {"relayMessage.onreply = function () {"
                      "  relayMessage.onreply = function () { r += '+again' } };"
                      "relayMessage.reply(); relayMessage.reply(); r",
                      "\"second+again\""},
                 });
}

// Page a is destroyed at the end of the block, so the stored function belongs to a context that is
// gone. The reply from b still clears it to null without error.
TEST_F(BridgeScriptTest, RelayIntoALeftContextIsHarmless) {
  JsTestPage b;
  {
    JsTestPage a;
    a.Eval("relayMessage.onreply = function () { return 1 }");
  }
  EXPECT_EQ(b.Eval("relayMessage.reply(1); relayMessage.onreply"), "null");
}

// Dialogs ---------------------------------------------------------------------------

// Stands in for the host's dialogs: records each request and gives one answer,
// after `delay_ms` (the time a person takes).
class RecordingDialogs {
 public:
  // Installs a dialog runner that records each request, then sleeps delay_ms on the calling thread
  // before giving the fixed answer. The destructor removes the runner, so tests that use no
  // RecordingDialogs fall back to the view.
  explicit RecordingDialogs(ScriptDialogAnswer answer, int delay_ms = 0) {
    BridgeHost::GetInstance()->set_script_dialog_runner(
        [this, answer, delay_ms](const ScriptDialogRequest& request) {
          requests.push_back(request);
          std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
          return answer;
        });
  }
  ~RecordingDialogs() { BridgeHost::GetInstance()->set_script_dialog_runner(nullptr); }
  std::vector<ScriptDialogRequest> requests;
};

// During a dispatch the host waits on, alert, prompt and confirm go to the host runner. alert
// returns undefined, the prompt default 7 arrives as the text "7", and confirm() with no argument
// sends an empty message. Each request carries the frame URL and a page_id other than 0.
TEST_F(BridgeScriptTest, DialogsOfAListenerTheHostWaitsForAreShownByTheHost) {
  RecordingDialogs dialogs({true, "typed"});
  JsTestPage page;
  page.Eval(
      "app.events.register('ask', function () {"
      "  var shown = alert('hello'); var name = prompt('name?', 7);"
      "  return shown === undefined && name === 'typed' && confirm() === true ? 1 : 0 })");
  EXPECT_EQ(FireEvent("ask"), 1);
  struct {
    ScriptDialogKind kind;
    const char* message;
    const char* default_text;
  } expected[] = {
      {ScriptDialogKind::kAlert, "hello", ""},
      {ScriptDialogKind::kPrompt, "name?", "7"},
      {ScriptDialogKind::kConfirm, "", ""},
  };
  ASSERT_EQ(dialogs.requests.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(dialogs.requests[i].kind, expected[i].kind) << i;
    EXPECT_EQ(dialogs.requests[i].message, expected[i].message) << i;
    EXPECT_EQ(dialogs.requests[i].default_text, expected[i].default_text) << i;
    EXPECT_EQ(dialogs.requests[i].frame_url, "http://www.nimbral.example/app/") << i;
    EXPECT_NE(dialogs.requests[i].page_id, 0u) << i;
  }
  // Outside a call of the host the view shows the page's dialogs.
  EXPECT_EQ(page.Eval("[confirm('direct'), viewDialogs.join()].join()"),
            "\"false,confirm:direct\"");
  // A dialog shown outside a host call goes to the view instead (answer false, recorded in
  // viewDialogs), so the runner still has 3 requests.
  EXPECT_EQ(dialogs.requests.size(), 3u);
}

// A cancelling answer makes confirm return false and prompt return null, even though the answer
// carries text. The view shows none of these dialogs.
TEST_F(BridgeScriptTest, CancelledDialogsAnswerFalseAndNull) {
  RecordingDialogs dialogs({false, "ignored"});
  JsTestPage page;
  page.Eval(
      "app.events.register('ask', function () {"
      "  return confirm('a') === false && prompt('b', 'c') === null ? 1 : 0 })");
  EXPECT_EQ(FireEvent("ask"), 1);
  EXPECT_EQ(page.Eval("viewDialogs.length"), "0");
}

TEST_F(BridgeScriptTest, ConfirmInTerminateListenerVetoesWithoutTimingOut) {
  // The person takes longer than a page may, then presses Cancel: that time
  // does not count against the page, and the listener's veto holds.
  BridgeHost::GetInstance()->set_call_timeout_ms(200);
  // The dialog takes 600 ms against a 200 ms timeout. terminate() still returns the listener's 1,
  // no window is closed, and only one dialog was requested.
  RecordingDialogs dialogs({false, ""}, 600);
  RecordingTermination termination;
  AppObjectImpl::GetInstance()->set_termination_delegate(&termination);
  JsTestPage page;
  page.Eval(
      "app.events.register('app.terminate', function () { return confirm('Quit?') ? 0 : 1 })");
  EXPECT_EQ(page.Eval("app.terminate()"), "1");
  PumpHostIdle();
  EXPECT_EQ(termination.closed, 0);
  EXPECT_EQ(dialogs.requests.size(), 1u);
  AppObjectImpl::GetInstance()->set_termination_delegate(nullptr);
}

// No runner is installed, so the view shows the alert and the listener's 1 still comes back.
TEST_F(BridgeScriptTest, WithoutHostDialogsTheViewShowsThem) {
  JsTestPage page;
  page.Eval("app.events.register('ask', function () { alert('x'); return 1 })");
  EXPECT_EQ(FireEvent("ask"), 1);
  EXPECT_EQ(page.Eval("viewDialogs.join()"), "\"alert:x\"");
}

// Last in this file: it changes the process's configuration.
TEST_F(BridgeScriptTest, ConfigurationMembersFollowConfigXml) {
  // mkdtemp replaces the XXXXXX with a unique name and creates the directory, so config.xml is
  // written to a fresh place each run.
  char dir_template[] = "/tmp/nimbral-js-config-XXXXXX";
  std::string dir = mkdtemp(dir_template);
  std::string path = dir + "/config.xml";
  FILE* file = std::fopen(path.c_str(), "w");
  std::fputs(
      "<config><app name=\"Other Name\" src=\"http://start.example/app/\" "
      "validityId=\"v-123\"/></config>",
      file);
  std::fclose(file);
  // The name, src and validityId attributes of config.xml become app.name, app.mainUrl and
  // app.validityId in a page created after the load.
  ASSERT_TRUE(AppConfig::GetInstance()->Load(path));
  JsTestPage page;
  EXPECT_EQ(page.Eval("[app.name, app.mainUrl, app.validityId].join()"),
            "\"Other Name,http://start.example/app/,v-123\"");
  // Removes the file first, because rmdir only deletes an empty directory.
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace nimbral
