#include "platform/ReachabilityWatcher.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/NetworkServices.h"

namespace nimbral {
namespace {

// Answers from a table; counts the questions.
class TableProbe : public ReachabilityProbe {
 public:
  uint32_t HostFlags(const std::string& host) override {
    ++lookups;
    auto found = flags.find(host);
    return found == flags.end() ? 0 : found->second;
  }
  std::optional<uint32_t> NetworkFlags() override { return network; }
  std::vector<std::string> Ipv4Addresses() override { return addresses; }

  std::map<std::string, uint32_t> flags;
  std::optional<uint32_t> network = 0u;
  std::vector<std::string> addresses = {"127.0.0.1"};
  int lookups = 0;
};

// Two task queues the test runs by hand: the blocking worker and the UI thread.
struct Queues {
  std::deque<std::function<void()>> blocking, ui;
  TaskPoster BlockingPoster() {
    return [this](std::function<void()> task) { blocking.push_back(std::move(task)); };
  }
  TaskPoster UiPoster() {
    return [this](std::function<void()> task) { ui.push_back(std::move(task)); };
  }
  static void RunAll(std::deque<std::function<void()>>& queue) {
    while (!queue.empty()) {
      auto task = std::move(queue.front());
      queue.pop_front();
      task();
    }
  }
  void Settle() {
    while (!blocking.empty() || !ui.empty()) {
      RunAll(blocking);
      RunAll(ui);
    }
  }
};

class ReachabilityWatcherTest : public ::testing::Test {
 protected:
  ReachabilityWatcherTest()
      : probe_(std::make_shared<TableProbe>()),
        watcher_(std::make_unique<ReachabilityWatcher>(probe_, queues_.BlockingPoster(),
                                                       queues_.UiPoster())) {}

  ReachabilityPort::FlagsCallback Record(const std::string& name) {
    return [this, name](uint32_t flags) { reports_.push_back(name + "=" + std::to_string(flags)); };
  }

  Queues queues_;
  std::shared_ptr<TableProbe> probe_;
  std::unique_ptr<ReachabilityWatcher> watcher_;
  std::vector<std::string> reports_;
};

TEST_F(ReachabilityWatcherTest, EvaluatesOnAddAndOnEveryChangeOffTheUiThread) {
  probe_->flags = {{"a.example", 2}, {"b.example", 0x10002}};
  auto a = watcher_->Watch("a.example", Record("a"));
  auto b = watcher_->Watch("b.example", Record("b"));
  EXPECT_TRUE(reports_.empty());  // never inside Watch
  EXPECT_EQ(queues_.ui.size(), 0u);
  EXPECT_EQ(queues_.blocking.size(), 2u);
  queues_.Settle();
  EXPECT_EQ(reports_, (std::vector<std::string>{"a=2", "b=65538"}));

  // A change reports every watched host again, in the order they were added,
  // also those whose flags stayed the same; unresolvable ones stay watched.
  reports_.clear();
  probe_->flags = {{"b.example", 2}};
  watcher_->NetworkChanged();
  queues_.Settle();
  EXPECT_EQ(reports_, (std::vector<std::string>{"a=0", "b=2"}));
}

TEST_F(ReachabilityWatcherTest, ResultsOfEndedWatchesAreDropped) {
  probe_->flags = {{"a.example", 2}};
  struct {
    const char* when;
    bool run_blocking_first;
  } cases[] = {{"before the lookup ran", false}, {"while the result was on its way", true}};
  for (const auto& c : cases) {
    reports_.clear();
    auto a = watcher_->Watch("a.example", Record("old"));
    if (c.run_blocking_first) Queues::RunAll(queues_.blocking);
    a = watcher_->Watch("a.example", Record("new"));  // re-added: the old watch ends
    queues_.Settle();
    EXPECT_EQ(reports_, std::vector<std::string>{"new=2"}) << c.when;
    a.reset();
    watcher_->NetworkChanged();
    queues_.Settle();
    EXPECT_EQ(reports_, std::vector<std::string>{"new=2"}) << c.when;
    EXPECT_EQ(watcher_->watch_count(), 0u);
  }
}

TEST_F(ReachabilityWatcherTest, ResultsAfterTheWatcherIsGoneAreDropped) {
  auto a = watcher_->Watch("a.example", Record("a"));
  Queues::RunAll(queues_.blocking);
  a.reset();
  watcher_.reset();
  queues_.Settle();  // the lookup's answer arrives after everything ended
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ReachabilityWatcherTest, CallbackMayEndItsOwnWatch) {
  std::unique_ptr<ReachabilityTarget> a;
  int calls = 0;
  a = watcher_->Watch("a.example", [&](uint32_t) {
    ++calls;
    a.reset();
  });
  watcher_->NetworkChanged();  // a second evaluation is on its way too
  queues_.Settle();
  EXPECT_EQ(calls, 1);
}

// The network services over the real watcher: a listener that removes the
// host whose report it is hearing ends that watch safely, and the address
// check still runs after it.
TEST_F(ReachabilityWatcherTest, NetworkServicesSurviveAListenerRemovingTheReportedHost) {
  class RemovingSink : public NetworkEventSink {
   public:
    void Fire(const char* name) override { events.push_back(name); }
    void Fire(const char* name, int32_t value) override {
      events.push_back(std::string(name) + " " + std::to_string(value));
      network->RemoveCheckHost("chat.example.com");
    }
    NetworkServices* network = nullptr;
    std::vector<std::string> events;
  } sink;
  probe_->flags = {{"chat.example.com", 2}};
  NetworkServices network(std::move(watcher_), &sink, "chat.example.com");
  sink.network = &network;
  network.StartListening();
  queues_.Settle();
  EXPECT_EQ(sink.events, (std::vector<std::string>{"network.available 1", "network.ipaddrchange"}));
  EXPECT_FALSE(network.IsCheckHost("chat.example.com"));
}

}  // namespace
}  // namespace nimbral
