#include "platform/Reachability.h"

#include "platform/LookupThreads.h"

#include "platform/gtk/NetlinkChangeWatch_gtk.h"
#include "platform/gtk/RouteProbe_gtk.h"

namespace nimbral {
namespace {

// A burst of netlink messages (an interface coming up brings addresses and
// several routes) is one change.
constexpr unsigned kCoalesceMs = 300;

// Route lookups over netlink, re-run whenever the kernel reports a change of
// addresses or routes.
class LinuxReachabilityPort : public ReachabilityPort {
 public:
  explicit LinuxReachabilityPort(TaskPoster ui)
      : lookups_(kReachabilityLookupThreads),
        watcher_(std::make_shared<RouteProbe>(), lookups_.Poster(), std::move(ui)),
        changes_([this]() { watcher_.NetworkChanged(); }, kCoalesceMs) {}

  std::unique_ptr<ReachabilityTarget> Watch(const std::string& host,
                                            FlagsCallback callback) override {
    return watcher_.Watch(host, std::move(callback));
  }
  std::optional<uint32_t> NetworkFlags() override { return watcher_.NetworkFlags(); }
  std::vector<std::string> Ipv4Addresses() override { return watcher_.Ipv4Addresses(); }

 private:
  LookupThreads lookups_;
  ReachabilityWatcher watcher_;
  NetlinkChangeWatch changes_;
};

}  // namespace

std::unique_ptr<ReachabilityPort> CreateReachabilityPort(TaskPoster ui) {
  return std::make_unique<LinuxReachabilityPort>(std::move(ui));
}

}  // namespace nimbral
