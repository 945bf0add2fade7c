#pragma once

#include <functional>
#include <memory>

#include "core/NetworkServices.h"
#include "core/ReachabilityPort.h"

namespace nimbral {

// The process's one NetworkServices: made on first use with the start URL's
// host (from AppConfig), a port of the factory and the page's events, and
// started at once. UI thread only.

using ReachabilityPortFactory = std::function<std::unique_ptr<ReachabilityPort>()>;

// Set at start-up, before the first use. Without one the services see no
// network at all (no host reachable, no addresses).
void SetReachabilityPortFactory(ReachabilityPortFactory factory);

// Creates the instance (and starts listening) on the first call.
NetworkServices* GetNetworkServices();
// The instance when it exists; never creates one.
NetworkServices* GetNetworkServicesIfCreated();
// Stops listening and deletes the instance (termination; tests).
void DestroyNetworkServices();

}  // namespace nimbral
