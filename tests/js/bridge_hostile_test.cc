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
#include "core/CommandLine.h"
#include "engine/BridgeHost.h"
#include "engine/CefV8.h"
#include "tests/js/JsTestPage.h"

namespace nimbral {
namespace {

using testing_js::JsTestPage;
using testing_js::PumpHostIdle;
using testing_js::PumpHostUntil;

class BridgeHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandLine::Init(1, std::vector<const char*>{"nimbral"}.data());
    BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
    BridgeHost::GetInstance()->set_call_timeout_ms(BridgeHost::kDefaultCallTimeoutMs);
    EventManager::ResetForTesting();
    RelayObject::GetInstance()->ResetForTesting();
    AppObjectImpl::GetInstance()->ResetForTesting();
  }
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
  EXPECT_EQ(page.Eval("app.events.register('app.terminate', app.terminate); app.terminate()"),
            "throws: host function re-entered itself through a listener");
  PumpHostIdle();
  EXPECT_EQ(delegate.closes, 1);
  AppObjectImpl::GetInstance()->set_termination_delegate(nullptr);
}

}  // namespace
}  // namespace nimbral
