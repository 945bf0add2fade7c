// The netlink route exchange at byte level: what the kernel's answers mean.

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstring>
#include <vector>

#include "platform/gtk/RouteProbe_gtk.h"

namespace nimbral {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& buffer, uint16_t type, uint32_t sequence, const void* payload, size_t length) {
  nlmsghdr header{};
  header.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(length));
  header.nlmsg_type = type;
  header.nlmsg_seq = sequence;
  size_t at = buffer.size();
  buffer.resize(at + NLMSG_ALIGN(header.nlmsg_len), 0);
  std::memcpy(buffer.data() + at, &header, sizeof header);
  std::memcpy(buffer.data() + at + NLMSG_HDRLEN, payload, length);
}

void AppendRoute(Bytes& buffer, uint32_t sequence, unsigned char type, unsigned char dst_len = 32,
                 unsigned char table = RT_TABLE_MAIN, unsigned char family = AF_INET) {
  rtmsg route{};
  route.rtm_family = family;
  route.rtm_type = type;
  route.rtm_dst_len = dst_len;
  route.rtm_table = table;
  Append(buffer, RTM_NEWROUTE, sequence, &route, sizeof route);
}

void AppendError(Bytes& buffer, uint32_t sequence, int error) {
  nlmsgerr answer{};
  answer.error = error;
  Append(buffer, NLMSG_ERROR, sequence, &answer, sizeof answer);
}

TEST(RouteNetlinkTest, RouteGetRequestAsksForOneDestination) {
  const uint8_t address[4] = {192, 0, 2, 10};
  Bytes request = route_netlink::BuildRouteGetRequest(AF_INET, address, 4, 77);
  nlmsghdr header;
  std::memcpy(&header, request.data(), sizeof header);
  EXPECT_EQ(header.nlmsg_len, request.size());
  EXPECT_EQ(header.nlmsg_type, RTM_GETROUTE);
  EXPECT_EQ(header.nlmsg_flags, NLM_F_REQUEST);
  EXPECT_EQ(header.nlmsg_seq, 77u);
  rtmsg route;
  std::memcpy(&route, request.data() + NLMSG_HDRLEN, sizeof route);
  EXPECT_EQ(route.rtm_family, AF_INET);
  EXPECT_EQ(route.rtm_dst_len, 32);
  rtattr attribute;
  const uint8_t* at = request.data() + NLMSG_LENGTH(sizeof(rtmsg));
  std::memcpy(&attribute, at, sizeof attribute);
  EXPECT_EQ(attribute.rta_type, RTA_DST);
  EXPECT_EQ(attribute.rta_len, RTA_LENGTH(4));
  EXPECT_EQ(0, std::memcmp(at + RTA_LENGTH(0), address, 4));

  const uint8_t v6[16] = {0x20, 0x01, 0x0d, 0xb8};
  request = route_netlink::BuildRouteGetRequest(AF_INET6, v6, 16, 1);
  std::memcpy(&route, request.data() + NLMSG_HDRLEN, sizeof route);
  EXPECT_EQ(route.rtm_dst_len, 128);
}

TEST(RouteNetlinkTest, RouteGetAnswersGiveFlags) {
  const uint32_t kSeq = 9;
  struct {
    const char* what;
    Bytes reply;
    std::optional<uint32_t> expected;
  } cases[] = {
      {"unicast route", {}, 0x2u},
      {"local route", {}, 0x10002u},
      {"unreachable route", {}, 0u},
      {"blackhole route", {}, 0u},
      {"no route (ENETUNREACH)", {}, 0u},
      {"another question's answer only", {}, std::nullopt},
      {"another answer first, then ours", {}, 0x2u},
      {"truncated message", {}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  AppendRoute(cases[0].reply, kSeq, RTN_UNICAST);
  AppendRoute(cases[1].reply, kSeq, RTN_LOCAL);
  AppendRoute(cases[2].reply, kSeq, RTN_UNREACHABLE);
  AppendRoute(cases[3].reply, kSeq, RTN_BLACKHOLE);
  AppendError(cases[4].reply, kSeq, -101);
  AppendRoute(cases[5].reply, kSeq + 1, RTN_UNICAST);
  AppendRoute(cases[6].reply, kSeq - 1, RTN_LOCAL);
  AppendRoute(cases[6].reply, kSeq, RTN_UNICAST);
  AppendRoute(cases[7].reply, kSeq, RTN_UNICAST);
  cases[7].reply.resize(cases[7].reply.size() - 4);
  for (const auto& c : cases) {
    EXPECT_EQ(route_netlink::ParseRouteGetReply(c.reply.data(), c.reply.size(), kSeq), c.expected)
        << c.what;
  }
}

TEST(RouteNetlinkTest, DumpFindsOnlyUnicastDefaultRoutes) {
  const uint32_t kSeq = 5;
  struct {
    const char* what;
    void (*fill)(Bytes&);
    bool found;
  } cases[] = {
      {"IPv4 default", [](Bytes& b) { AppendRoute(b, kSeq, RTN_UNICAST, 0); }, true},
      {"IPv6 default",
       [](Bytes& b) { AppendRoute(b, kSeq, RTN_UNICAST, 0, RT_TABLE_MAIN, AF_INET6); }, true},
      {"default in a policy table", [](Bytes& b) { AppendRoute(b, kSeq, RTN_UNICAST, 0, 200); },
       true},
      {"subnet routes only", [](Bytes& b) { AppendRoute(b, kSeq, RTN_UNICAST, 24); }, false},
      {"unreachable default",
       [](Bytes& b) { AppendRoute(b, kSeq, RTN_UNREACHABLE, 0, RT_TABLE_MAIN, AF_INET6); }, false},
      {"local table", [](Bytes& b) { AppendRoute(b, kSeq, RTN_LOCAL, 0, RT_TABLE_LOCAL); }, false},
      {"another dump's default", [](Bytes& b) { AppendRoute(b, kSeq + 1, RTN_UNICAST, 0); }, false},
  };
  for (const auto& c : cases) {
    Bytes chunk;
    c.fill(chunk);
    bool found = false, done = false;
    EXPECT_TRUE(route_netlink::ScanRouteDump(chunk.data(), chunk.size(), kSeq, &found, &done));
    EXPECT_EQ(found, c.found) << c.what;
    EXPECT_FALSE(done) << c.what;
    Bytes end;
    Append(end, NLMSG_DONE, kSeq, "\0\0\0\0", 4);
    EXPECT_TRUE(route_netlink::ScanRouteDump(end.data(), end.size(), kSeq, &found, &done));
    EXPECT_TRUE(done) << c.what;
  }
  Bytes broken;
  AppendRoute(broken, kSeq, RTN_UNICAST, 0);
  broken.resize(broken.size() - 8);
  bool found = false, done = false;
  EXPECT_FALSE(route_netlink::ScanRouteDump(broken.data(), broken.size(), kSeq, &found, &done));
}

TEST(RouteNetlinkTest, RouteTypes) {
  EXPECT_EQ(route_netlink::FlagsForRouteType(RTN_UNICAST), 0x2u);
  EXPECT_EQ(route_netlink::FlagsForRouteType(RTN_LOCAL), 0x10002u);
  for (unsigned type : {RTN_UNREACHABLE, RTN_BLACKHOLE, RTN_PROHIBIT, RTN_THROW, RTN_BROADCAST}) {
    EXPECT_EQ(route_netlink::FlagsForRouteType(type), 0u) << type;
  }
}

}  // namespace
}  // namespace nimbral
