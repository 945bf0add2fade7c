#include "platform/gtk/RouteProbe_gtk.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/Log.h"

namespace nimbral {
namespace route_netlink {
namespace {

// Walks the netlink messages in a buffer; stops at a truncated one.
template <typename Visit>
bool ForEachMessage(const void* data, size_t length, Visit visit) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  size_t offset = 0;
  while (length - offset >= sizeof(nlmsghdr)) {
    nlmsghdr header;
    std::memcpy(&header, bytes + offset, sizeof header);
    if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > length - offset) return false;
    if (!visit(header, bytes + offset + NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN)) {
      return true;
    }
    offset += NLMSG_ALIGN(header.nlmsg_len);
    if (offset > length) break;
  }
  return true;
}

bool ReadRouteMessage(const uint8_t* payload, size_t length, rtmsg* route) {
  if (length < sizeof(rtmsg)) return false;
  std::memcpy(route, payload, sizeof *route);
  return true;
}

}  // namespace

uint32_t FlagsForRouteType(unsigned type) {
  switch (type) {
    case RTN_UNICAST:
      return kReachabilityReachable;
    case RTN_LOCAL:
      return kReachabilityReachable | kReachabilityIsLocalAddress;
    default:  // unreachable, blackhole, prohibit, throw, broadcast, ...
      return 0;
  }
}

std::vector<uint8_t> BuildRouteGetRequest(int family, const void* address, size_t length,
                                          uint32_t sequence) {
  const size_t attribute_length = RTA_LENGTH(length);
  const size_t total = NLMSG_LENGTH(sizeof(rtmsg)) + RTA_ALIGN(attribute_length);
  std::vector<uint8_t> request(total, 0);
  nlmsghdr header{};
  header.nlmsg_len = static_cast<uint32_t>(total);
  header.nlmsg_type = RTM_GETROUTE;
  header.nlmsg_flags = NLM_F_REQUEST;
  header.nlmsg_seq = sequence;
  std::memcpy(request.data(), &header, sizeof header);
  rtmsg route{};
  route.rtm_family = static_cast<unsigned char>(family);
  route.rtm_dst_len = static_cast<unsigned char>(length * 8);
  std::memcpy(request.data() + NLMSG_HDRLEN, &route, sizeof route);
  rtattr attribute{};
  attribute.rta_len = static_cast<unsigned short>(attribute_length);
  attribute.rta_type = RTA_DST;
  uint8_t* at = request.data() + NLMSG_LENGTH(sizeof(rtmsg));
  std::memcpy(at, &attribute, sizeof attribute);
  std::memcpy(at + RTA_LENGTH(0), address, length);
  return request;
}

std::optional<uint32_t> ParseRouteGetReply(const void* data, size_t length, uint32_t sequence) {
  std::optional<uint32_t> answer;
  ForEachMessage(data, length, [&](const nlmsghdr& header, const uint8_t* payload, size_t size) {
    if (header.nlmsg_seq != sequence) return true;  // not ours: read on
    rtmsg route;
    if (header.nlmsg_type == NLMSG_ERROR) {
      answer = 0u;  // "Network is unreachable" and the like: no route
    } else if (header.nlmsg_type == RTM_NEWROUTE && ReadRouteMessage(payload, size, &route)) {
      answer = FlagsForRouteType(route.rtm_type);
    } else {
      return true;
    }
    return false;
  });
  return answer;
}

std::vector<uint8_t> BuildRouteDumpRequest(uint32_t sequence) {
  const size_t total = NLMSG_LENGTH(sizeof(rtmsg));
  std::vector<uint8_t> request(total, 0);
  nlmsghdr header{};
  header.nlmsg_len = static_cast<uint32_t>(total);
  header.nlmsg_type = RTM_GETROUTE;
  header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  header.nlmsg_seq = sequence;
  std::memcpy(request.data(), &header, sizeof header);
  rtmsg route{};
  route.rtm_family = AF_UNSPEC;
  std::memcpy(request.data() + NLMSG_HDRLEN, &route, sizeof route);
  return request;
}

bool ScanRouteDump(const void* data, size_t length, uint32_t sequence, bool* found, bool* done) {
  return ForEachMessage(data, length,
                        [&](const nlmsghdr& header, const uint8_t* payload, size_t size) {
                          if (header.nlmsg_seq != sequence) return true;
                          if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR) {
                            *done = true;
                            return false;
                          }
                          rtmsg route;
                          if (header.nlmsg_type == RTM_NEWROUTE &&
                              ReadRouteMessage(payload, size, &route) && route.rtm_dst_len == 0 &&
                              route.rtm_type == RTN_UNICAST && route.rtm_table != RT_TABLE_LOCAL) {
                            *found = true;
                          }
                          return true;
                        });
}

}  // namespace route_netlink

namespace {

// One netlink route socket for one question; closed when done.
class RouteSocket {
 public:
  RouteSocket() {
    fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd_ < 0) return;
    // The kernel answers at once; the time-out only guards against a stuck
    // socket holding the worker thread.
    timeval timeout{2, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~RouteSocket() {
    if (fd_ >= 0) close(fd_);
  }
  RouteSocket(const RouteSocket&) = delete;
  RouteSocket& operator=(const RouteSocket&) = delete;

  bool Send(const std::vector<uint8_t>& request) {
    if (fd_ < 0) return false;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent = sendto(fd_, request.data(), request.size(), 0,
                          reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
    return sent == static_cast<ssize_t>(request.size());
  }

  // One datagram into `buffer`; its length, or -1.
  ssize_t Receive(std::vector<uint8_t>& buffer) {
    for (;;) {
      ssize_t received = recv(fd_, buffer.data(), buffer.size(), 0);
      if (received >= 0 || errno != EINTR) return received;
    }
  }

 private:
  int fd_ = -1;
};

uint32_t NextSequence() {
  static std::atomic<uint32_t> sequence{1};
  return sequence++;
}

}  // namespace

uint32_t RouteProbe::AddressFlags(const sockaddr* address) {
  const void* bytes = nullptr;
  size_t length = 0;
  if (address->sa_family == AF_INET) {
    bytes = &reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    length = 4;
  } else if (address->sa_family == AF_INET6) {
    bytes = &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    length = 16;
  } else {
    return 0;
  }
  const uint32_t sequence = NextSequence();
  RouteSocket socket;
  if (!socket.Send(
          route_netlink::BuildRouteGetRequest(address->sa_family, bytes, length, sequence))) {
    return 0;
  }
  std::vector<uint8_t> buffer(8192);
  for (int attempts = 0; attempts < 8; ++attempts) {
    ssize_t received = socket.Receive(buffer);
    if (received <= 0) return 0;
    std::optional<uint32_t> flags =
        route_netlink::ParseRouteGetReply(buffer.data(), static_cast<size_t>(received), sequence);
    if (flags) return *flags;
  }
  return 0;
}

uint32_t RouteProbe::HostFlags(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address
  addrinfo* addresses = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &addresses) != 0) return 0;
  uint32_t flags = 0;
  for (addrinfo* at = addresses; at && !flags; at = at->ai_next) {
    if (at->ai_addr) flags = AddressFlags(at->ai_addr);
  }
  freeaddrinfo(addresses);
  return flags;
}

std::optional<uint32_t> RouteProbe::NetworkFlags() {
  const uint32_t sequence = NextSequence();
  RouteSocket socket;
  if (!socket.Send(route_netlink::BuildRouteDumpRequest(sequence))) return std::nullopt;
  std::vector<uint8_t> buffer(65536);  // a dump part never exceeds 32 KiB
  bool found = false;
  bool done = false;
  while (!done) {
    ssize_t received = socket.Receive(buffer);
    if (received <= 0) return std::nullopt;
    if (!route_netlink::ScanRouteDump(buffer.data(), static_cast<size_t>(received), sequence,
                                      &found, &done)) {
      return std::nullopt;
    }
  }
  return found ? kReachabilityReachable : 0u;
}

std::vector<std::string> RouteProbe::Ipv4Addresses() {
  std::vector<std::string> result;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    NIMBRAL_LOG(kLogError) << "RouteProbe: cannot list the interface addresses: "
                           << std::strerror(errno);
    return result;
  }
  for (ifaddrs* at = list; at; at = at->ifa_next) {
    if (!at->ifa_addr || at->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr, text,
              sizeof text);
    result.emplace_back(text);
  }
  freeifaddrs(list);
  return result;
}

}  // namespace nimbral
