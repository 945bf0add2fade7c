#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ReachabilityPort.h"

namespace nimbral {

// Hands a task to a thread: the UI thread, or a worker that may block.
using TaskPoster = std::function<void(std::function<void()>)>;

// What the system answers about the network. Every call may block (name
// resolution), so HostFlags runs on the blocking thread; the others are
// quick and run on the UI thread. Safe to call from both.
class ReachabilityProbe {
 public:
  virtual ~ReachabilityProbe() = default;
  // The reachability flags of a host name or address literal; 0 when it
  // cannot be resolved or no address of it has a route.
  virtual uint32_t HostFlags(const std::string& host) = 0;
  virtual std::optional<uint32_t> NetworkFlags() = 0;
  virtual std::vector<std::string> Ipv4Addresses() = 0;
};

// A reachability port over a probe: each watched host is evaluated on a
// blocking thread and its flags handed back on the UI thread, once when it
// is added and again after each NetworkChanged (a host whose look-up still
// waits for a thread is not queued twice). Results for a watch that has
// ended meanwhile are dropped. UI thread only.
class ReachabilityWatcher : public ReachabilityPort {
 public:
  ReachabilityWatcher(std::shared_ptr<ReachabilityProbe> probe, TaskPoster blocking, TaskPoster ui);
  ~ReachabilityWatcher() override;

  std::unique_ptr<ReachabilityTarget> Watch(const std::string& host,
                                            FlagsCallback callback) override;
  std::optional<uint32_t> NetworkFlags() override { return probe_->NetworkFlags(); }
  std::vector<std::string> Ipv4Addresses() override { return probe_->Ipv4Addresses(); }

  // The machine's addresses or routes changed: every watched host is
  // evaluated again and reported, whether or not its own flags changed.
  void NetworkChanged();
  size_t watch_count() const { return watches_.size(); }

 private:
  struct WatchState;
  class Target;

  void Evaluate(const std::shared_ptr<WatchState>& state);

  std::shared_ptr<ReachabilityProbe> probe_;
  TaskPoster blocking_;
  TaskPoster ui_;
  std::vector<std::shared_ptr<WatchState>> watches_;  // in the order they were added
};

}  // namespace nimbral
