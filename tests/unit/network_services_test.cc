#include "core/NetworkServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/FakeReachabilityPort.h"
#include "tests/unit/trace_capture.h"

namespace nimbral {
namespace {

const uint32_t kReachable = kReachabilityReachable;
const uint32_t kLocal = kReachabilityReachable | kReachabilityIsLocalAddress;
const uint32_t kNeedsConnection = kReachabilityReachable | kReachabilityConnectionRequired;

// Records events as "name" or "name value".
class RecordingSink : public NetworkEventSink {
 public:
  void Fire(const char* name) override { events.push_back(name); }
  void Fire(const char* name, int32_t value) override {
    events.push_back(std::string(name) + " " + std::to_string(value));
  }
  std::vector<std::string> Take() { return std::move(events); }
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class NetworkServicesTest : public ::testing::Test {
 protected:
  std::unique_ptr<NetworkServices> Make(const std::string& main_host) {
    auto port = std::make_unique<FakeReachabilityPort>();
    port_ = port->state();
    return std::make_unique<NetworkServices>(std::move(port), &sink_, main_host);
  }
  std::shared_ptr<FakeReachabilityPort::State> port_;
  RecordingSink sink_;
};

TEST_F(NetworkServicesTest, StartListeningWatchesTheStartHostUnlessLocalhost) {
  struct {
    const char* host;
    std::vector<std::string> watched;
  } cases[] = {
      {"chat.example.com", {"chat.example.com"}},
      {"localhost", {}},
      {"LocalHost", {}},
      {"LOCALHOST", {}},
      {"localhost.example.com", {"localhost.example.com"}},
      {"127.0.0.1", {"127.0.0.1"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    auto network = Make(c.host);
    network->StartListening();
    EXPECT_EQ(port_->LiveHosts(), c.watched) << c.host;
    EXPECT_EQ(network->check_host_count(), c.watched.size()) << c.host;
  }
}

TEST_F(NetworkServicesTest, AddingTwiceReplacesTheWatchAndOneRemoveEndsIt) {
  auto network = Make("");
  network->AddCheckHost("a.example");
  network->AddCheckHost("a.example");
  ASSERT_EQ(port_->watches.size(), 2u);
  EXPECT_FALSE(port_->watches[0]->alive);  // the first watch ended: a fresh one replaced it
  EXPECT_TRUE(port_->watches[1]->alive);
  EXPECT_EQ(network->check_host_count(), 1u);
  network->RemoveCheckHost("a.example");
  EXPECT_FALSE(network->IsCheckHost("a.example"));
  EXPECT_TRUE(port_->LiveHosts().empty());
  network->RemoveCheckHost("never.example");  // unknown: nothing happens
  // Byte-wise names: a different case is a different host.
  network->AddCheckHost("b.example");
  network->RemoveCheckHost("B.EXAMPLE");
  EXPECT_TRUE(network->IsCheckHost("b.example"));
}

TEST_F(NetworkServicesTest, StopListeningAndDestructionEndEveryWatch) {
  auto network = Make("chat.example.com");
  network->StartListening();
  network->AddCheckHost("b.example");
  network->StopListening();
  EXPECT_TRUE(port_->LiveHosts().empty());
  EXPECT_FALSE(port_->Report("chat.example.com", kReachable));
  network->AddCheckHost("c.example");
  network.reset();
  EXPECT_TRUE(port_->LiveHosts().empty());
  EXPECT_TRUE(sink_.events.empty());
}

TEST_F(NetworkServicesTest, FirstCallbackRaisesAddressChangeAndAvailableOnlyWhenUsable) {
  struct {
    uint32_t flags;
    Events expected;
  } cases[] = {
      {kReachable, {"network.available 1", "network.ipaddrchange"}},
      {0, {"network.ipaddrchange"}},
      {kLocal, {"network.ipaddrchange"}},  // reached through a local address
      {kNeedsConnection, {"network.ipaddrchange"}},
      {kReachabilityConnectionRequired, {"network.ipaddrchange"}},
  };
  for (const auto& c : cases) {
    auto network = Make("chat.example.com");
    network->StartListening();
    port_->Report("chat.example.com", c.flags);
    EXPECT_EQ(sink_.Take(), c.expected) << c.flags;
  }
}

TEST_F(NetworkServicesTest, LaterCallbacksRaiseOnlyWhatChanged) {
  auto network = Make("chat.example.com");
  network->StartListening();
  port_->addresses = {"127.0.0.1", "10.0.0.2"};
  port_->Report("chat.example.com", kReachable);
  sink_.Take();

  struct {
    const char* what;
    std::vector<std::string> addresses;
    uint32_t flags;
    Events expected;
  } steps[] = {
      {"nothing changed", {"127.0.0.1", "10.0.0.2"}, kReachable, {}},
      {"same addresses, other order", {"10.0.0.2", "127.0.0.1"}, kReachable, {}},
      {"address swapped, same count",
       {"127.0.0.1", "10.0.0.3"},
       kReachable,
       {"network.ipaddrchange"}},
      {"address gone", {"127.0.0.1"}, 0, {"network.available 0", "network.ipaddrchange"}},
      {"back",
       {"127.0.0.1", "192.168.1.4"},
       kReachable,
       {"network.available 1", "network.ipaddrchange"}},
      {"now local", {"127.0.0.1", "192.168.1.4"}, kLocal, {"network.available 0"}},
  };
  for (const auto& step : steps) {
    port_->addresses = step.addresses;
    port_->Report("chat.example.com", step.flags);
    EXPECT_EQ(sink_.Take(), step.expected) << step.what;
  }
  EXPECT_EQ(network->interface_count(), 2);
}

TEST_F(NetworkServicesTest, StartListeningAgainForgetsTheAddresses) {
  auto network = Make("chat.example.com");
  network->StartListening();
  port_->Report("chat.example.com", 0);
  EXPECT_EQ(sink_.Take(), Events{"network.ipaddrchange"});
  network->StopListening();
  network->StartListening();
  EXPECT_EQ(network->interface_count(), -1);
  port_->Report("chat.example.com", 0);
  EXPECT_EQ(sink_.Take(), Events{"network.ipaddrchange"});
}

TEST_F(NetworkServicesTest, ReadingAvailabilityRaisesAtMostOnce) {
  struct {
    std::optional<uint32_t> flags;
    bool expected;
  } cases[] = {
      {kReachable, true},    {0u, false}, {kNeedsConnection, false},
      {kLocal, true},         // the network at large: the local-address flag does not count
      {std::nullopt, false},  // cannot be read
  };
  for (const auto& c : cases) {
    auto network = Make("");
    port_->network_flags = c.flags;
    EXPECT_EQ(network->IsHostReachable(), c.expected);
    EXPECT_EQ(network->IsHostReachable(), c.expected);
    Events expected;
    if (c.expected) expected.push_back("network.available 1");
    EXPECT_EQ(sink_.Take(), expected);
    EXPECT_EQ(network->available(), c.expected);
  }
}

TEST_F(NetworkServicesTest, TraceLines) {
  testing::TraceCapture trace("-app-");
  auto network = Make("chat.example.com");
  network->StartListening();
  port_->addresses = {"127.0.0.1", "10.0.0.2"};
  port_->Report("chat.example.com", kLocal);
  port_->network_flags = kReachable;
  network->IsHostReachable();
  network->RemoveCheckHost("chat.example.com");
  network.reset();

  std::vector<std::string> lines = trace.messages();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "NetworkServices::StartListening");
  EXPECT_EQ(lines[1], "NetworkServices::AddCheckHost chat.example.com");
  EXPECT_EQ(lines[2].rfind("   ref:0x", 0), 0u) << lines[2];
  const std::string ref = lines[2];
  std::vector<std::string> rest(lines.begin() + 3, lines.end());
  EXPECT_EQ(rest, (std::vector<std::string>{
                      "::NetworkReachabilityCallBack 65538 (00010002)",
                      "NetworkServices::CheckInterfaceCount",
                      "CountInterfaces 127.0.0.1",
                      "CountInterfaces 10.0.0.2",
                      "   count:2",
                      "   old:-1 new:2",
                      "IsHostReachable 0.0.0.0 flags:2 (00000002)",
                      "NetworkServices::RemoveCheckHost chat.example.com",
                      ref,
                      "NetworkServices::~NetworkServices",
                      "NetworkServices::StopListening",
                  }));
}

}  // namespace
}  // namespace nimbral
