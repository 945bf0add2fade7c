#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ReachabilityPort.h"

namespace nimbral {

// Where the network services raise their page events.
class NetworkEventSink {
 public:
  virtual ~NetworkEventSink() = default;
  // An event with its name only ("network.ipaddrchange").
  virtual void Fire(const char* name) = 0;
  // An event with a value and empty data ("network.available", 1 or 0).
  virtual void Fire(const char* name, int32_t value) = 0;
};

// Tells the page whether the network is usable and when the machine's
// addresses change, so that the web application can reconnect. Watches a
// small set of check hosts (the start URL's host plus the hosts the page
// adds), keeps one cached availability flag and raises "network.available"
// and "network.ipaddrchange". UI thread only.
class NetworkServices {
 public:
  // `main_host` is the start URL's host (empty when it has none); `events`
  // must outlive this object.
  NetworkServices(std::unique_ptr<ReachabilityPort> port, NetworkEventSink* events,
                  std::string main_host);
  ~NetworkServices();
  NetworkServices(const NetworkServices&) = delete;
  NetworkServices& operator=(const NetworkServices&) = delete;

  // Forgets the address count and watches the start URL's host, unless it is
  // "localhost" in any case.
  void StartListening();
  // Stops watching every host.
  void StopListening();
  // Watches `host` with a fresh target, replacing one it may already have.
  void AddCheckHost(const std::string& host);
  void RemoveCheckHost(const std::string& host);

  // Whether the network at large is reachable, read now; updates the cached
  // flag (which may raise "network.available").
  bool IsHostReachable();
  // A watched host's flags: available means reachable, no connection
  // required, not a local address. Then the address check.
  void NetworkReachabilityCallBack(uint32_t flags);
  // Raises "network.ipaddrchange" when the machine's IPv4 addresses differ
  // from the last check (always on the first check).
  void CheckInterfaceCount();
  // Raises "network.available" when `value` differs from the cached flag.
  void SetAvailable(bool value);

  bool available() const { return available_; }
  int32_t interface_count() const { return interface_count_; }
  bool IsCheckHost(const std::string& host) const { return check_hosts_.count(host) > 0; }
  size_t check_host_count() const { return check_hosts_.size(); }

 private:
  std::unique_ptr<ReachabilityPort> port_;
  NetworkEventSink* events_;
  std::string main_host_;
  bool available_ = false;
  // Host name (compared byte-wise) to its watch; declared after the port so
  // that the watches end first.
  std::map<std::string, std::unique_ptr<ReachabilityTarget>> check_hosts_;
  int32_t interface_count_ = -1;
  std::vector<std::string> addresses_;  // sorted, as of the last check
};

}  // namespace nimbral
