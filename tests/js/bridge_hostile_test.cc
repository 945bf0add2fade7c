// Page script that tries to crash, freeze or corrupt the host through the
// bridge: every case ends with an exception of our own or a safe answer, and
// the host goes on serving.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/AppObject.h"
#include "api/EventObject.h"
#include "api/RelayObject.h"
#include "api/ScriptInstaller.h"
#include "bridge/host/BridgeHost.h"
#include "bridge/host/CefV8.h"
#include "core/CommandLine.h"
#include "tests/js/JsTestPage.h"

namespace nimbral {
namespace {

using testing_js::JsTestPage;
using testing_js::PumpHostIdle;
using testing_js::PumpHostUntil;

class BridgeHostileTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_js::ResetHostScriptState(); }
  void TearDown() override {
    EventManager::ResetForTesting();
    RelayObject::GetInstance()->ResetForTesting();
  }

  // The host still answers this page.
  static void ExpectServes(JsTestPage& page) { EXPECT_EQ(page.Eval("app.calc(9, 3)"), "3"); }
};

// Re-entrancy -------------------------------------------------------------------------

TEST_F(BridgeHostileTest, RecursionThroughTheHostEndsWithAnExceptionOfOurOwn) {
  struct Case {
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      // A host function as its own event's listener.
      {"app.events.register('x', app.events.fire); app.events.fire('x')",
       "throws: host function re-entered itself through a listener"},
      // A page listener that re-fires its own event.
      {"app.events.register('y', function () { app.events.fire('y') }); app.events.fire('y')",
       "throws: host call nesting exceeds 64 levels"},
      // The same, catching every inner failure: the outer calls go on.
      {"globalThis.depth = 0; app.events.register('z', function () {"
       "  depth++; try { app.events.fire('z') } catch (e) {} });"
       "try { app.events.fire('z') } catch (e) {} depth > 10 && depth <= 32",
       "true"},
  };
  for (const Case& c : cases) {
    JsTestPage page;
    EXPECT_EQ(page.Eval(c.script), c.expected) << c.script;
    EXPECT_EQ(ScopedCallLevel::depth(), 0);
    ExpectServes(page);
  }
}

TEST_F(BridgeHostileTest, TerminateAsItsOwnListenerEndsOnce) {
  class Delegate : public AppTerminationDelegate {
   public:
    void CloseAllWindows() override { ++closes; }
    void ReadyToTerminate() override {}
    int closes = 0;
  } delegate;
  AppObjectImpl::GetInstance()->set_termination_delegate(&delegate);
  JsTestPage page;
  // The listener's nested request is answered "pending" (8) without asking
  // the pages again; that is no veto, so the outer request goes on.
  EXPECT_EQ(page.Eval("app.events.register('app.terminate', app.terminate); app.terminate()"), "1");
  PumpHostIdle();
  EXPECT_EQ(delegate.closes, 1);
  AppObjectImpl::GetInstance()->set_termination_delegate(nullptr);
}

// Hung pages -------------------------------------------------------------------------

TEST_F(BridgeHostileTest, AHungPageIsSkippedUntilItAnswersAgain) {
  BridgeHost::GetInstance()->set_call_timeout_ms(300);
  JsTestPage slow;
  JsTestPage fast;
  slow.Eval("globalThis.calls = 0;");
  fast.Eval("globalThis.calls = 0;");
  // Alternating pages: every listener of the slow page is a call of its own.
  for (int i = 0; i < 3; ++i) {
    slow.Eval(
        "app.events.register('tick', function () { if (calls++ === 0) {"
        "  var t = Date.now(); while (Date.now() - t < 1200) {} } return 1 })");
    fast.Eval("app.events.register('tick', function () { calls++; return 0 })");
  }
  EXPECT_EQ(FireEvent("tick"), 0);
  EXPECT_TRUE(slow.connection()->unresponsive());
  EXPECT_FALSE(fast.connection()->unresponsive());
  PumpHostUntil([] { return false; }, 1500);
  // Only the first call reached the hung page; its late answer revives it.
  EXPECT_EQ(slow.Eval("calls"), "1");
  EXPECT_EQ(fast.Eval("calls"), "3");
  EXPECT_FALSE(slow.connection()->unresponsive());
  EXPECT_EQ(FireEvent("tick"), 1);
  EXPECT_EQ(slow.Eval("calls"), "4");
  EXPECT_EQ(fast.Eval("calls"), "6");
}

// Limits ------------------------------------------------------------------------------

TEST_F(BridgeHostileTest, ValuesPastALimitThrowNamingIt) {
  struct Case {
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"['x'.repeat(9 << 20), 'y'.repeat(9 << 20)]",
       "bridge limit: a message may be at most 16 MB"},
      {"new Array((1 << 20) + 1)", "bridge limit: an array may have at most 1048576 items"},
      {"new Array(70000).fill(0)", "bridge limit: a message may carry at most 65536 values"},
      {"Object.fromEntries(Array.from({length: 70000}, (_, i) => ['k' + i, i]))",
       "bridge limit: a message may carry at most 65536 values"},
      {"(function () { var v = 1; for (var i = 0; i < 40; i++) v = [v]; return v })()",
       "bridge limit: a value may nest at most 32 levels"},
      {"(function () { var v = {}; for (var i = 0; i < 40; i++) v = {v: v}; return v })()",
       "bridge limit: a value may nest at most 32 levels"},
  };
  JsTestPage page;
  page.Eval("globalThis.heard = 0; app.events.register('big', function () { heard++ })");
  for (const Case& c : cases) {
    std::string value = c.value;
    std::string thrown = "\"" + std::string(c.error) + "\"";
    // As an argument, as a property value and as a listener's result.
    EXPECT_EQ(
        page.Eval("try { app.events.fire('big', " + value + "); 'sent' } catch (e) { e.message }"),
        thrown)
        << value;
    if (value.find("repeat") != std::string::npos) continue;  // large: converted once is enough
    EXPECT_EQ(
        page.Eval("try { app.blankWindowUrl = " + value + "; 'set' } catch (e) { e.message }"),
        thrown)
        << value;
  }
  EXPECT_EQ(page.Eval("heard"), "0");
  // A listener's result past a limit counts as a throwing listener: 0.
  page.Eval("app.events.register('huge', function () { return 'x'.repeat(17 << 20) })");
  EXPECT_EQ(FireEvent("huge"), 0);
  ExpectServes(page);
}

// Fan-out -----------------------------------------------------------------------------

TEST_F(BridgeHostileTest, ListenersRunInRegistrationOrderAcrossPagesWithTheirOwnArguments) {
  JsTestPage a;
  JsTestPage b;
  const char* kLog = "globalThis.log = function (s) { app.events.fire('log', s) };";
  a.Eval(kLog);
  b.Eval(kLog);
  a.Eval("globalThis.order = []; app.events.register('log', function (n, s) { order.push(s) })");
  // a, a, b, a, a: each listener gets its own copy of the object argument.
  a.Eval(
      "app.events.register('fan', function (n, o) { o.v++; log('a1:' + o.v); return 0 });"
      "app.events.register('fan', function (n, o) { o.v++; log('a2:' + o.v); return 1 })");
  b.Eval("app.events.register('fan', function (n, o) { log('b1:' + o.v); throw 0 })");
  a.Eval(
      "app.events.register('fan', function (n, o) { log('a3:' + o.v); return 2 });"
      "app.events.register('fan', function () { log('a4'); return 1 })");
  EXPECT_EQ(b.Eval("app.events.fire('fan', {v: 0}); 'fired'"), "\"fired\"");
  EXPECT_EQ(a.Eval("order.join()"), "\"a1:1,a2:1,b1:0,a3:0\"");
  EXPECT_EQ(FireEvent("fan", 0, CefString()), 3);  // a4 is never reached
}

// Strings -------------------------------------------------------------------------------

TEST_F(BridgeHostileTest, AwkwardStringsCrossUnchanged) {
  // JavaScript literals of strings a C string or strict UTF-8 would change.
  const char* const strings[] = {
      "'a\\0b'",
      "'\\0'",
      "'\\uDFFFx'",
      "'x\\uD800'",
      "'\\uD800\\uD800'",
      "'\\uDE00\\uD83D'",
      "'\\uD83D\\uDE00'",
      "'\\uFFFD'",
      "''",
      "'\\u00e9\\n\\\"'",
  };
  JsTestPage sender;
  JsTestPage receiver;
  receiver.Eval(
      "globalThis.got = []; app.events.register('e', function (name, v, o, a) {"
      "  got = [v, o, a] });"
      "relayMessage.onreply = function (v) { globalThis.relayed = v }");
  for (const char* literal : strings) {
    std::string s = literal;
    // A property the host keeps.
    EXPECT_EQ(sender.Eval("app.blankWindowUrl = " + s + "; app.blankWindowUrl === " + s), "true")
        << s;
    // An event's argument, an object's key and value, an array item, in another page.
    sender.Eval("var s = " + s + "; var o = {}; o[s] = s; app.events.fire('e', s, o, [s])");
    EXPECT_EQ(receiver.Eval("var s = " + s +
                            "; got[0] === s && Object.keys(got[1]).length === 1 &&"
                            " got[1][s] === s && got[2][0] === s"),
              "true")
        << s;
    // A relayed reply.
    sender.Eval("relayMessage.reply(" + s + ")");
    EXPECT_EQ(receiver.Eval("relayed === " + s +
                            " && (relayMessage.onreply = function (v) {"
                            " globalThis.relayed = v }, true)"),
              "true")
        << s;
  }
}

TEST_F(BridgeHostileTest, ValuesOfEveryKindCrossInsideObjectsAndArrays) {
  // Each value as a property and as an array item, among objects and
  // functions, so that values taken aside keep their places.
  const char* const values[] = {
      "NaN",  "Infinity", "-Infinity", "-0",   "0",           "-2147483648",
      "1e21", "0.1",      "undefined", "null", "true",        "false",
      "''",   "'s'",      "Symbol()",  "10n",  "new Date(5)",
  };
  JsTestPage sender;
  JsTestPage receiver;
  receiver.Eval("app.events.register('kinds', function (name, o, a) { globalThis.got = [o, a] })");
  for (const char* literal : values) {
    std::string v = literal;
    sender.Eval("var v = " + v +
                "; app.events.fire('kinds', {f: function () {}, v: v, n: {x: 1}, w: v},"
                " [{y: 2}, v, , v, function () {}])");
    // Symbols and big integers cross as undefined; a date as a date.
    std::string expected = v == "Symbol()" || v == "10n" ? "undefined" : v;
    std::string same = v == "new Date(5)" ? "(x instanceof Date && x.getTime() === 5)"
                                          : "Object.is(x, " + expected + ")";
    EXPECT_EQ(receiver.Eval("var o = got[0], a = got[1];"
                            "var same = function (x) { return " +
                            same +
                            " };"
                            "Object.keys(o).join() === 'f,v,n,w' && same(o.v) && same(o.w) &&"
                            " o.n.x === 1 && typeof o.f === 'function' && a.length === 5 &&"
                            " a[0].y === 2 && same(a[1]) && a[2] === undefined && same(a[3]) &&"
                            " typeof a[4] === 'function'"),
              "true")
        << v;
  }
  // A page that breaks the helpers' tools only garbles its own values.
  sender.Eval("Array.prototype.toJSON = function () { return 'broken' }");
  EXPECT_EQ(
      sender.Eval("try { app.events.fire('kinds', {a: 1}, [1]); 'sent' } catch (e) { 'threw' }"),
      "\"sent\"");
  ExpectServes(sender);
}

TEST_F(BridgeHostileTest, EventNamesCompareExactly) {
  JsTestPage page;
  EXPECT_EQ(page.Eval("var calls = []; app.events.register('x\\0evil', function (n) {"
                      "  calls.push(n) });"
                      "app.events.register('\\uDFFF', function (n) { calls.push(n) });"
                      "app.events.fire('x'); app.events.fire(''); app.events.fire('\\uFFFD');"
                      "app.events.fire('x\\0evil');"
                      "calls.length === 1 && calls[0] === 'x\\0evil'"),
            "true");
}

}  // namespace
}  // namespace nimbral
