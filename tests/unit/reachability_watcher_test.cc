#include "platform/ReachabilityWatcher.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/NetworkServices.h"
#include "platform/LookupThreads.h"
#include "platform/Reachability.h"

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

TEST_F(ReachabilityWatcherTest, ChangesWhileALookUpWaitsQueueItOnce) {
  probe_->flags = {{"a.example", 2}};
  auto a = watcher_->Watch("a.example", Record("a"));
  watcher_->NetworkChanged();
  watcher_->NetworkChanged();
  EXPECT_EQ(queues_.blocking.size(), 1u);
  queues_.Settle();
  EXPECT_EQ(probe_->lookups, 1);
  EXPECT_EQ(reports_, (std::vector<std::string>{"a=2"}));
  watcher_->NetworkChanged();  // the look-up has run: a change queues a new one
  queues_.Settle();
  EXPECT_EQ(probe_->lookups, 2);
}

// A resolver whose names answer only when the test lets them; counts the
// look-ups that run at the same time.
class GatedProbe : public ReachabilityProbe {
 public:
  uint32_t HostFlags(const std::string& host) override {
    std::unique_lock<std::mutex> lock(mutex);
    ++running;
    changed.notify_all();
    changed.wait(lock, [&] { return host.rfind("slow", 0) != 0 || open; });
    --running;
    return 2;
  }
  std::optional<uint32_t> NetworkFlags() override { return 0u; }
  std::vector<std::string> Ipv4Addresses() override { return {}; }

  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  bool open = false;
};

// The UI thread's queue, filled from the look-up threads.
struct UiQueue {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::function<void()>> tasks;
  TaskPoster Poster() {
    return [this](std::function<void()> task) {
      std::lock_guard<std::mutex> lock(mutex);
      tasks.push_back(std::move(task));
      changed.notify_all();
    };
  }
  // Waits (without a time limit: a hang is the failure) until `count` tasks came, then runs them.
  void RunWhen(size_t count) {
    std::vector<std::function<void()>> ready;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return tasks.size() >= count; });
      ready.swap(tasks);
    }
    for (auto& task : ready) task();
  }
};

// Names resolve on look-up threads of their own (the port takes no other
// thread to run them on), several at once: slow names hold up no other name.
TEST(ReachabilityLookUpThreadsTest, SlowNamesDoNotHoldUpOtherNames) {
  auto probe = std::make_shared<GatedProbe>();
  UiQueue ui;
  LookupThreads lookups(kReachabilityLookupThreads);
  ReachabilityWatcher watcher(probe, lookups.Poster(), ui.Poster());
  std::vector<std::string> reports;
  std::vector<std::unique_ptr<ReachabilityTarget>> targets;
  for (const char* host : {"slow1.example", "slow2.example", "slow3.example", "fast.example"}) {
    targets.push_back(watcher.Watch(host, [&reports, host](uint32_t) { reports.push_back(host); }));
  }
  // The fast name is answered while three slow ones are still resolving.
  ui.RunWhen(1);
  EXPECT_EQ(reports, (std::vector<std::string>{"fast.example"}));
  {
    std::unique_lock<std::mutex> lock(probe->mutex);
    probe->changed.wait(lock, [&] { return probe->running == 3; });
  }
  {
    std::lock_guard<std::mutex> lock(probe->mutex);
    probe->open = true;
  }
  probe->changed.notify_all();
  ui.RunWhen(3);
  EXPECT_EQ(reports.size(), 4u);
}

}  // namespace
}  // namespace nimbral
