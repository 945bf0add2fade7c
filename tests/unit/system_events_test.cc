// The system listener: sleep handshake and URL events, with a fake power manager.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/SystemEvents.h"
#include "tests/unit/trace_capture.h"

namespace nimbral {
namespace {

// Counts the locks the way logind would list them.
class FakePowerMonitor : public PowerMonitor {
 public:
  struct State {
    PowerMonitor::Observer* observer = nullptr;
    int locks = 0;
    int taken = 0;
  };
  explicit FakePowerMonitor(State* state) : state_(state) {}
  void Start(Observer* observer) override { state_->observer = observer; }
  void HoldSleepDelay() override {
    if (state_->locks == 0) ++state_->taken;
    state_->locks = 1;
  }
  void ReleaseSleepDelay() override { state_->locks = 0; }

 private:
  State* state_;
};

class SystemListenerTest : public ::testing::Test {
 protected:
  SystemListenerTest()
      : listener_([this](const char* name, int32_t value, const std::string& data) {
          events_.push_back(std::string(name) + " " + std::to_string(value) + " " + data);
        }) {}

  void StartPower(bool logind_answers) {
    listener_.StartPowerEvents(std::make_unique<FakePowerMonitor>(&power_));
    power_.observer->OnPowerMonitorReady(logind_answers);
  }

  FakePowerMonitor::State power_;
  std::vector<std::string> events_;
  PDSystemListener listener_;
};

TEST_F(SystemListenerTest, OneLockWhileAwakeHeldUntilThePageAnswers) {
  StartPower(true);
  EXPECT_EQ(power_.locks, 1);
  power_.observer->OnPrepareForSleep(true);
  EXPECT_EQ(events_, std::vector<std::string>{"system.sleep 1 "});
  EXPECT_EQ(power_.locks, 1) << "kept until readyToSleep";
  listener_.ReadyToSleep();
  EXPECT_EQ(power_.locks, 0);
  power_.observer->OnPrepareForSleep(false);
  EXPECT_EQ(events_.back(), "system.sleep 0 ");
  EXPECT_EQ(power_.locks, 1);
  EXPECT_EQ(power_.taken, 2);
}

TEST_F(SystemListenerTest, TwoSleepsOneAcknowledgement) {
  StartPower(true);
  power_.observer->OnPrepareForSleep(true);
  power_.observer->OnPrepareForSleep(true);
  EXPECT_EQ(events_.size(), 2u);
  listener_.ReadyToSleep();
  EXPECT_EQ(power_.locks, 0);
  EXPECT_FALSE(listener_.sleep_pending());
  // A second answer has nothing left to acknowledge: the next lock is not touched.
  power_.observer->OnPrepareForSleep(false);
  listener_.ReadyToSleep();
  EXPECT_EQ(power_.locks, 1);
}

TEST_F(SystemListenerTest, AnswerAfterWakeKeepsTheLock) {
  StartPower(true);
  power_.observer->OnPrepareForSleep(true);
  power_.observer->OnPrepareForSleep(false);  // the page never answered
  EXPECT_EQ(power_.locks, 1);
  EXPECT_FALSE(listener_.sleep_pending());
  listener_.ReadyToSleep();
  EXPECT_EQ(power_.locks, 1);
  listener_.ReadyToSleep();  // nothing pending at all
  EXPECT_EQ(power_.locks, 1);
}

TEST_F(SystemListenerTest, WithoutLogindUrlsStillWork) {
  testing::TraceCapture trace("-app-");
  StartPower(false);
  EXPECT_TRUE(trace.AnyContains("PDSystemListener unable to register"));
  EXPECT_EQ(power_.locks, 0);
  power_.observer->OnPrepareForSleep(true);  // nothing to hand to the page
  EXPECT_TRUE(events_.empty());
  listener_.ReadyToSleep();  // harmless
  listener_.ScriptIsReadyForEvents();
  listener_.OnUrlEvent("ulo:chat?with=ann");
  EXPECT_EQ(events_, std::vector<std::string>{"app.oncommand 0 ulo:chat?with=ann"});
}

TEST_F(SystemListenerTest, UrlTable) {
  struct {
    const char* url;
    const char* fired;  // nullptr: dropped
    const char* log;
  } cases[] = {
      {"ulo:open?id=1", "app.oncommand 0 ulo:open?id=1", nullptr},
      {"ULO://Chat/Ann", "app.oncommand 0 ULO://Chat/Ann", nullptr},
      {"uLo:x", "app.oncommand 0 uLo:x", nullptr},
      {"", nullptr, "ulo: url - the string is missing"},
      {"chat/ann", nullptr, "ulo: url - the 'ulo' protocol is missing: chat/ann"},
      {":nothing", nullptr, "ulo: url - the 'ulo' protocol is missing: :nothing"},
      // After the scheme, anything is the link's data and reaches the page unchanged.
      {"ulo:with space", "app.oncommand 0 ulo:with space", nullptr},
      {"ulo:a?x=<b>\"q\"</b>&y=%zz%41\n\r\nz",
       "app.oncommand 0 ulo:a?x=<b>\"q\"</b>&y=%zz%41\n\r\nz", nullptr},
      {"ulo:\xc3\xa9\xff", "app.oncommand 0 ulo:\xc3\xa9\xff", nullptr},
      {" ulo:x", nullptr, "ulo: url - the 'ulo' protocol is missing:  ulo:x"},
      {"u lo:x", nullptr, "ulo: url - the 'ulo' protocol is missing: u lo:x"},
      {"https://ulo.example/", nullptr, "ulo: url - incorrect protocol: https"},
      {"File:///etc/passwd", nullptr, "ulo: url - incorrect protocol: File"},
      {"ulox:open", nullptr, "ulo: url - incorrect protocol: ulox"},
  };
  listener_.ScriptIsReadyForEvents();
  for (const auto& c : cases) {
    testing::TraceCapture trace("-app-");
    events_.clear();
    listener_.OnUrlEvent(c.url);
    if (c.fired) {
      EXPECT_EQ(events_, std::vector<std::string>{c.fired}) << c.url;
    } else {
      EXPECT_TRUE(events_.empty()) << c.url;
      EXPECT_EQ(trace.messages(), std::vector<std::string>{c.log}) << c.url;
    }
  }
}

TEST_F(SystemListenerTest, UrlsWaitUntilAPageListensThenFollowInOrderOnce) {
  listener_.OnUrlEvent("ulo:first");
  listener_.OnUrlEvent("http://not.ours/");
  listener_.OnUrlEvent("ulo:second");
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(listener_.queued_url_events(), 2u);
  listener_.ScriptIsReadyForEvents();
  EXPECT_EQ(events_,
            (std::vector<std::string>{"app.oncommand 0 ulo:first", "app.oncommand 0 ulo:second"}));
  listener_.ScriptIsReadyForEvents();  // a later first listener replays nothing
  EXPECT_EQ(events_.size(), 2u);
  listener_.OnUrlEvent("ulo:third");  // ready from now on: at once
  EXPECT_EQ(events_.back(), "app.oncommand 0 ulo:third");
}

}  // namespace
}  // namespace nimbral
