#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nimbral {

// Reachability flags, the three conditions the host looks at.
enum ReachabilityFlag : uint32_t {
  kReachabilityReachable = 0x2,
  kReachabilityConnectionRequired = 0x4,
  kReachabilityIsLocalAddress = 0x10000,
};

// One watched host. Destroying it stops its reports, including one that is
// on its way: no callback runs for it afterwards.
class ReachabilityTarget {
 public:
  virtual ~ReachabilityTarget() = default;
};

// The system's view of the network: per-host reachability with change
// reports, the network at large, and the machine's IPv4 addresses. UI thread
// only; callbacks arrive on the UI thread.
class ReachabilityPort {
 public:
  using FlagsCallback = std::function<void(uint32_t flags)>;

  virtual ~ReachabilityPort() = default;

  // Starts watching `host`: its flags are computed once soon and again after
  // every change of the machine's addresses or routes, and each result is
  // given to `callback`. A name that cannot be resolved is reported with 0
  // and stays watched.
  virtual std::unique_ptr<ReachabilityTarget> Watch(const std::string& host,
                                                    FlagsCallback callback) = 0;

  // The flags of the network at large, read at once: reachable when the
  // machine has a route to anywhere (a default route). Nothing when they
  // cannot be read.
  virtual std::optional<uint32_t> NetworkFlags() = 0;

  // The IPv4 address of every interface that has one, loopback included.
  virtual std::vector<std::string> Ipv4Addresses() = 0;
};

}  // namespace nimbral
