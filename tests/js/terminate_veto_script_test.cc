// The quit handshake against page listeners that do more than answer: every
// listener that returns a veto keeps the host running, whatever it did before
// returning; calls cut short by the nesting limit never start termination.

#include <gtest/gtest.h>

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

class CountingTermination : public AppTerminationDelegate {
 public:
  void CloseAllWindows() override { ++closed; }
  void ReadyToTerminate() override {}
  int closed = 0;
};

class TerminateVetoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_js::ResetHostScriptState();
    AppObjectImpl::GetInstance()->set_termination_delegate(&termination_);
  }
  void TearDown() override {
    AppObjectImpl::GetInstance()->set_termination_delegate(nullptr);
    EventManager::ResetForTesting();
    RelayObject::GetInstance()->ResetForTesting();
    AppObjectImpl::GetInstance()->ResetForTesting();
  }

  CountingTermination termination_;
};

struct ListenerCase {
  const char* name;
  const char* listener;        // the body of the "app.terminate" listener
  bool vetoes;                 // the host must keep running
  bool then_throws = false;    // a second listener of the page throws afterwards
  bool reaches_limit = false;  // a call is refused at the nesting limit
};

const ListenerCase kListenerCases[] = {
    {"plain veto", "return 1", true},
    {"plain consent", "return 0", false},
    {"vetoes, then the next listener throws", "return 1", true, true},
    {"throws without vetoing", "throw new Error('no')", false},
    {"calls terminate inside, then vetoes", "app.terminate(); return 1", true},
    {"catches the nested call's failure, then vetoes",
     "try { app.terminate() } catch (e) {} return 1", true},
    {"calls terminate inside, then consents", "app.terminate(); return 0", false},
    // Every level fires the event again: the innermost call is refused at
    // the nesting limit and every level above it throws. No level consented.
    {"fires the event inside down to the nesting limit, then vetoes",
     "app.events.fire('app.terminate'); return 1", true, false, true},
    {"calls terminate and fires inside, catching both, then vetoes",
     "try { app.terminate() } catch (e) {} try { app.events.fire('app.terminate') } catch (e) {}"
     " return 1",
     true, false, true},
    {"calls terminate and fires inside, then vetoes",
     "app.terminate(); app.events.fire('app.terminate'); return 1", true, false, true},
    // A veto given to the nested request answers that request only; the
    // outer listener's throw counts as consent, as every throw does.
    {"fires the event inside once, then throws",
     "if (++globalThis.depth === 1) { app.events.fire('app.terminate'); throw new Error('after') }"
     " return 1",
     false},
    {"asks another page, then vetoes", "app.events.fire('other'); return 1", true},
};

TEST_F(TerminateVetoTest, EveryReturnedVetoHolds) {
  for (bool from_script : {false, true}) {
    for (const ListenerCase& c : kListenerCases) {
      SCOPED_TRACE(std::string(c.name) + (from_script ? " (from script)" : " (native)"));
      EventManager::ResetForTesting();
      AppObjectImpl::GetInstance()->ResetForTesting();
      termination_.closed = 0;
      JsTestPage page;
      JsTestPage other;
      other.Eval("app.events.register('other', function () { return 0 })");
      page.Eval(std::string("globalThis.depth = 0;"
                            "app.events.register('app.terminate', function () {") +
                c.listener + "})");
      if (c.then_throws) {
        page.Eval("app.events.register('app.terminate', function () { throw new Error('late') })");
      }
      const uint64_t refusals = ScopedCallLevel::depth_refusal_count();
      // Closing the main window and the Quit menu ask natively; a page asks
      // through app.terminate().
      std::string answer = from_script ? page.Eval("try { app.terminate() } catch (e) { 'throws' }")
                                       : std::to_string(AppObjectImpl::GetInstance()->Terminate());
      PumpHostIdle();
      EXPECT_EQ(ScopedCallLevel::depth(), 0);
      EXPECT_EQ(ScopedCallLevel::depth_refusal_count() != refusals, c.reaches_limit);
      EXPECT_EQ(AppObjectImpl::GetInstance()->is_exiting(), !c.vetoes);
      EXPECT_EQ(termination_.closed, c.vetoes ? 0 : 1);
      if (!c.vetoes) {
        EXPECT_EQ(answer, "1");
      } else if (!from_script) {
        EXPECT_NE(answer, "0");
      }
      // The page still gets answers.
      EXPECT_EQ(page.Eval("app.calc(9, 3)"), "3");
    }
  }
}

}  // namespace
}  // namespace nimbral
