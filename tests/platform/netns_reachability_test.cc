// Route lookups and change reports against the real kernel, in a private
// network namespace made by run-in-netns: the test adds a veth pair, an
// address and a default route there. No packet is sent.

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Reachability.h"
#include "platform/gtk/RouteProbe_gtk.h"
#include "tests/unit/test_process.h"

namespace nimbral {
namespace {

std::string NamespaceOf(const char* pid) {
  char target[128] = {};
  std::string link = std::string("/proc/") + pid + "/ns/net";
  ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, length) : std::string();
}

// The main loop's idle queue, as the host's UI thread.
void PostToMainLoop(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs the main loop until `done` or `ms` pass; false on time-out.
bool RunLoopUntil(const std::function<bool()>& done, int ms) {
  gint64 deadline = g_get_monotonic_time() + ms * 1000;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return true;
}

class NetnsReachabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never change the network of a machine: only inside run-in-netns.
    std::string own = NamespaceOf("self");
    if (!std::getenv("NIMBRAL_PRIVATE_NETNS") || own.empty() || own == NamespaceOf("1")) {
      GTEST_SKIP() << "not in a private network namespace (run through run-in-netns)";
    }
  }
  void TearDown() override {
    // The namespace starts each test with loopback only again.
    testing::RunProcess({"ip", "link", "del", "nt0"}, "");  // takes its peer along
    testing::RunProcess({"ip", "route", "flush", "table", "main"}, "");
  }

  // `ip -batch -` with one command per line, in one quick burst.
  static void Ip(const std::string& commands) {
    testing::ProcessResult result = testing::RunProcess({"ip", "-batch", "-"}, commands);
    ASSERT_TRUE(result.started);
    ASSERT_EQ(result.exit_code, 0) << commands;
  }
  static void AddInterface() {
    Ip("link add nt0 type veth peer name nt1\n"
       "addr add 10.77.0.2/24 dev nt0\n"
       "link set nt0 up\n"
       "link set nt1 up\n");
  }
};

TEST_F(NetnsReachabilityTest, RouteProbeAnswersFromTheKernelRoutes) {
  RouteProbe probe;
  EXPECT_EQ(probe.NetworkFlags(), 0u);
  EXPECT_EQ(probe.Ipv4Addresses(), std::vector<std::string>{"127.0.0.1"});
  struct Expect {
    const char* host;
    uint32_t flags;
  };
  auto check = [&](const char* stage, std::initializer_list<Expect> cases) {
    for (const Expect& c : cases) {
      EXPECT_EQ(probe.HostFlags(c.host), c.flags) << stage << ": " << c.host;
    }
  };
  check("loopback only", {{"127.0.0.1", 0x10002},
                          {"::1", 0x10002},
                          {"192.0.2.10", 0},
                          {"2001:db8::1", 0},
                          {"name.invalid", 0},
                          {"", 0}});

  AddInterface();
  check("address, no default route",
        {{"10.77.0.2", 0x10002}, {"10.77.0.9", 0x2}, {"192.0.2.10", 0}});
  EXPECT_EQ(probe.NetworkFlags(), 0u);
  std::vector<std::string> addresses = probe.Ipv4Addresses();
  std::sort(addresses.begin(), addresses.end());
  EXPECT_EQ(addresses, (std::vector<std::string>{"10.77.0.2", "127.0.0.1"}));

  Ip("route add default via 10.77.0.1\n");
  EXPECT_EQ(probe.NetworkFlags(), 0x2u);
  check("default route", {{"192.0.2.10", 0x2}, {"2001:db8::1", 0}});

  Ip("route add unreachable 192.0.2.0/24\n");
  check("unreachable route", {{"192.0.2.10", 0}, {"198.51.100.1", 0x2}});
}

TEST_F(NetnsReachabilityTest, PortReportsEachBurstOfChangesOnce) {
  std::unique_ptr<ReachabilityPort> port = CreateReachabilityPort(&PostToMainLoop);
  std::vector<uint32_t> reports;
  auto watch = port->Watch("192.0.2.10", [&](uint32_t flags) { reports.push_back(flags); });
  ASSERT_TRUE(RunLoopUntil([&]() { return reports.size() == 1; }, 10000));
  EXPECT_EQ(reports[0], 0u);
  EXPECT_EQ(port->NetworkFlags(), 0u);

  // Interface, address and default route in one burst: one report.
  AddInterface();
  Ip("route add default via 10.77.0.1\n");
  ASSERT_TRUE(RunLoopUntil([&]() { return reports.size() >= 2; }, 10000));
  RunLoopUntil([]() { return false; }, 1000);  // anything further would arrive now
  EXPECT_EQ(reports, (std::vector<uint32_t>{0, 0x2}));
  EXPECT_EQ(port->NetworkFlags(), 0x2u);

  Ip("route del default\n");
  ASSERT_TRUE(RunLoopUntil([&]() { return reports.size() >= 3; }, 10000));
  EXPECT_EQ(reports.back(), 0u);

  // An ended watch hears nothing more.
  watch.reset();
  Ip("route add default via 10.77.0.1\n");
  RunLoopUntil([]() { return false; }, 1000);
  EXPECT_EQ(reports.size(), 3u);
  port.reset();
  RunLoopUntil([]() { return false; }, 200);
}

}  // namespace
}  // namespace nimbral
