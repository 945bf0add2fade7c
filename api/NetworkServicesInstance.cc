/*
 * Holds the process's single NetworkServices and builds it lazily. The first GetNetworkServices()
 * call takes a port from the installed factory, or falls back to a port that reports nothing. It
 * pairs the port with a static sink that turns network events into page events, and passes the
 * host of the configured main URL. The instance lives until DestroyNetworkServices() resets it,
 * after which the next call builds a new one.
 */
#include "api/NetworkServicesInstance.h"

#include "api/EventObject.h"
#include "core/AppConfig.h"
#include "engine/Url.h"

namespace nimbral {
namespace {

// Raises the network events to the page's listeners.
class PageNetworkEvents : public NetworkEventSink {
 public:
  void Fire(const char* name) override { FireEvent(name); }
  void Fire(const char* name, int32_t value) override { FireEvent(name, value, CefString()); }
};

// The port of a process without a platform: nothing is reachable.
class NoReachabilityPort : public ReachabilityPort {
 public:
  std::unique_ptr<ReachabilityTarget> Watch(const std::string&, FlagsCallback) override {
    return std::make_unique<ReachabilityTarget>();
  }
  std::optional<uint32_t> NetworkFlags() override { return std::nullopt; }
  std::vector<std::string> Ipv4Addresses() override { return {}; }
};

ReachabilityPortFactory& PortFactory() {
  static ReachabilityPortFactory factory;
  return factory;
}

std::unique_ptr<NetworkServices>& Instance() {
  static std::unique_ptr<NetworkServices> instance;
  return instance;
}

std::string StartHost() {
  AppConfig* config = AppConfig::GetInstance();
  UrlParts parts;
  // A missing config or a main URL that does not parse gives an empty host rather than stopping
  // creation.
  if (!config || !ParseURL(config->main_url(), &parts)) return std::string();
  return parts.host;
}

}  // namespace

void SetReachabilityPortFactory(ReachabilityPortFactory factory) {
  PortFactory() = std::move(factory);
}

NetworkServices* GetNetworkServices() {
  std::unique_ptr<NetworkServices>& instance = Instance();
  if (!instance) {
    static PageNetworkEvents events;
    // An empty factory and a factory that returns null both end at the no-reachability port.
    std::unique_ptr<ReachabilityPort> port = PortFactory() ? PortFactory()() : nullptr;
    if (!port) port = std::make_unique<NoReachabilityPort>();
    instance = std::make_unique<NetworkServices>(std::move(port), &events, StartHost());
    instance->StartListening();
  }
  return instance.get();
}

NetworkServices* GetNetworkServicesIfCreated() { return Instance().get(); }

void DestroyNetworkServices() { Instance().reset(); }

}  // namespace nimbral
