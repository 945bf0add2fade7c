#include "platform/ReachabilityWatcher.h"

#include <algorithm>
#include <atomic>

namespace nimbral {

// Lives as long as its target; results on their way hold it only weakly.
struct ReachabilityWatcher::WatchState {
  std::string host;
  FlagsCallback callback;
  // Set while an evaluation waits for a blocking thread: a burst of network
  // changes queues one look-up per host, not one per change.
  std::shared_ptr<std::atomic<bool>> queued = std::make_shared<std::atomic<bool>>(false);
};

class ReachabilityWatcher::Target : public ReachabilityTarget {
 public:
  Target(ReachabilityWatcher* watcher, std::shared_ptr<WatchState> state)
      : watcher_(watcher), state_(std::move(state)) {}
  ~Target() override {
    auto& watches = watcher_->watches_;
    watches.erase(std::find(watches.begin(), watches.end(), state_));
  }

 private:
  ReachabilityWatcher* watcher_;
  std::shared_ptr<WatchState> state_;
};

ReachabilityWatcher::ReachabilityWatcher(std::shared_ptr<ReachabilityProbe> probe,
                                         TaskPoster blocking, TaskPoster ui)
    : probe_(std::move(probe)), blocking_(std::move(blocking)), ui_(std::move(ui)) {}

// Targets must end before their watcher; any left over simply stop reporting.
ReachabilityWatcher::~ReachabilityWatcher() = default;

std::unique_ptr<ReachabilityTarget> ReachabilityWatcher::Watch(const std::string& host,
                                                               FlagsCallback callback) {
  auto state = std::make_shared<WatchState>();
  state->host = host;
  state->callback = std::move(callback);
  watches_.push_back(state);
  Evaluate(state);
  return std::make_unique<Target>(this, std::move(state));
}

void ReachabilityWatcher::NetworkChanged() {
  for (const auto& state : watches_) Evaluate(state);  // only posts work
}

void ReachabilityWatcher::Evaluate(const std::shared_ptr<WatchState>& state) {
  if (state->queued->exchange(true)) return;  // the waiting look-up will see the change
  std::weak_ptr<WatchState> weak = state;
  std::shared_ptr<ReachabilityProbe> probe = probe_;
  TaskPoster ui = ui_;
  blocking_([weak, probe, ui, host = state->host, queued = state->queued]() {
    queued->store(false);
    uint32_t flags = probe->HostFlags(host);
    ui([weak, flags]() {
      std::shared_ptr<WatchState> alive = weak.lock();
      if (!alive) return;  // removed, re-added or stopped meanwhile
      // The callback may end this very watch; `alive` keeps it until return.
      FlagsCallback callback = alive->callback;
      callback(flags);
    });
  });
}

}  // namespace nimbral
