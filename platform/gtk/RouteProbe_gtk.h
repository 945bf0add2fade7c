#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ReachabilityWatcher.h"

namespace nimbral {

// Asks the kernel's routing tables over netlink, as `ip route get` does: no
// packet leaves the machine. Host names are resolved with getaddrinfo, so
// /etc/hosts and the resolver configuration apply. Thread-safe: every
// question opens its own netlink socket.
class RouteProbe : public ReachabilityProbe {
 public:
  // The first address of `host` with a route decides: a unicast route gives
  // reachable, a local route reachable and local address, no route (or an
  // unreachable, blackhole or prohibit route) nothing.
  uint32_t HostFlags(const std::string& host) override;
  // Reachable when some routing table has a unicast default route
  // (0.0.0.0/0 or ::/0). Nothing when the kernel cannot be asked.
  std::optional<uint32_t> NetworkFlags() override;
  std::vector<std::string> Ipv4Addresses() override;

  // The flags of the route to one address; 0 without a route.
  static uint32_t AddressFlags(const sockaddr* address);
};

// The pieces of the netlink exchange, exposed for tests.
namespace route_netlink {

// Flags for a route of kernel type `type` (RTN_*).
uint32_t FlagsForRouteType(unsigned type);

// The request of `ip route get ADDRESS`, `address` being 4 or 16 bytes of
// family AF_INET or AF_INET6.
std::vector<uint8_t> BuildRouteGetRequest(int family, const void* address, size_t length,
                                          uint32_t sequence);
// The answer to that request: the route's flags, 0 for an error answer (no
// route), nothing when the bytes hold no answer to `sequence`.
std::optional<uint32_t> ParseRouteGetReply(const void* data, size_t length, uint32_t sequence);

// The request for a dump of every routing table of both families.
std::vector<uint8_t> BuildRouteDumpRequest(uint32_t sequence);
// Scans one chunk of a route dump for a unicast default route (`found`)
// and for its end (`done`, also set by an error answer). False when the
// chunk is malformed.
bool ScanRouteDump(const void* data, size_t length, uint32_t sequence, bool* found, bool* done);

}  // namespace route_netlink
}  // namespace nimbral
