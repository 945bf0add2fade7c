#include "core/NetworkServices.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

const char kAvailableEvent[] = "network.available";
const char kAddressChangeEvent[] = "network.ipaddrchange";

// "2 (00000002)": decimal, then eight hexadecimal digits.
std::string FlagsText(uint32_t flags) {
  std::ostringstream text;
  text << flags << " (" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << flags
       << ")";
  return text.str();
}

bool IsLocalhost(const std::string& host) {
  static const char kLocalhost[] = "localhost";
  if (host.size() != sizeof(kLocalhost) - 1) return false;
  for (size_t i = 0; i < host.size(); ++i) {
    char c = host[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kLocalhost[i]) return false;
  }
  return true;
}

}  // namespace

NetworkServices::NetworkServices(std::unique_ptr<ReachabilityPort> port, NetworkEventSink* events,
                                 std::string main_host)
    : port_(std::move(port)), events_(events), main_host_(std::move(main_host)) {}

NetworkServices::~NetworkServices() {
  NIMBRAL_TRACE(kTraceApp) << "NetworkServices::~NetworkServices";
  StopListening();
}

void NetworkServices::StartListening() {
  NIMBRAL_TRACE(kTraceApp) << "NetworkServices::StartListening";
  interface_count_ = -1;
  addresses_.clear();
  if (!main_host_.empty() && !IsLocalhost(main_host_)) AddCheckHost(main_host_);
}

void NetworkServices::StopListening() {
  NIMBRAL_TRACE(kTraceApp) << "NetworkServices::StopListening";
  while (!check_hosts_.empty()) RemoveCheckHost(check_hosts_.begin()->first);
}

void NetworkServices::AddCheckHost(const std::string& host) {
  RemoveCheckHost(host);
  NIMBRAL_TRACE(kTraceApp) << "NetworkServices::AddCheckHost " << host;
  std::unique_ptr<ReachabilityTarget> target =
      port_->Watch(host, [this](uint32_t flags) { NetworkReachabilityCallBack(flags); });
  NIMBRAL_TRACE(kTraceApp) << "   ref:" << static_cast<const void*>(target.get());
  check_hosts_[host] = std::move(target);
}

void NetworkServices::RemoveCheckHost(const std::string& host) {
  auto found = check_hosts_.find(host);
  if (found == check_hosts_.end()) return;
  NIMBRAL_TRACE(kTraceApp) << "NetworkServices::RemoveCheckHost " << host;
  NIMBRAL_TRACE(kTraceApp) << "   ref:" << static_cast<const void*>(found->second.get());
  // Taken out of the map before the watch ends, so the map is consistent
  // whatever ending it does.
  std::unique_ptr<ReachabilityTarget> target = std::move(found->second);
  check_hosts_.erase(found);
  target.reset();
}

bool NetworkServices::IsHostReachable() {
  std::optional<uint32_t> flags = port_->NetworkFlags();
  bool result = false;
  if (flags) {
    NIMBRAL_TRACE(kTraceApp) << "IsHostReachable "
                             << "0.0.0.0"
                             << " flags:" << FlagsText(*flags);
    result = (*flags & (kReachabilityReachable | kReachabilityConnectionRequired)) ==
             kReachabilityReachable;
  }
  SetAvailable(result);
  return result;
}

void NetworkServices::NetworkReachabilityCallBack(uint32_t flags) {
  NIMBRAL_TRACE(kTraceApp) << "::NetworkReachabilityCallBack " << FlagsText(flags);
  const uint32_t kMask =
      kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityIsLocalAddress;
  SetAvailable((flags & kMask) == kReachabilityReachable);
  CheckInterfaceCount();
}

void NetworkServices::CheckInterfaceCount() {
  NIMBRAL_TRACE(kTraceApp) << "NetworkServices::CheckInterfaceCount";
  std::vector<std::string> addresses = port_->Ipv4Addresses();
  for (const std::string& address : addresses) {
    NIMBRAL_TRACE(kTraceApp) << "CountInterfaces " << address;
  }
  std::sort(addresses.begin(), addresses.end());
  const int32_t count = static_cast<int32_t>(addresses.size());
  NIMBRAL_TRACE(kTraceApp) << "   count:" << count;
  // The addresses themselves are compared, not only their number: a laptop
  // that moves to another network usually swaps one address for another.
  if (interface_count_ != -1 && addresses == addresses_) return;
  if (interface_count_ != count) {
    NIMBRAL_TRACE(kTraceApp) << "   old:" << interface_count_ << " new:" << count;
  }
  interface_count_ = count;
  addresses_ = std::move(addresses);
  events_->Fire(kAddressChangeEvent);
}

void NetworkServices::SetAvailable(bool value) {
  if (value == available_) return;
  available_ = value;
  events_->Fire(kAvailableEvent, value ? 1 : 0);
}

}  // namespace nimbral
