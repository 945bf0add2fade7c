#pragma once

#include <memory>

#include "engine/ScriptBridgePort.h"

namespace nimbral {

// The socket server web processes connect to, as the engine's endpoint
// (SetWebProcessEndpointFactory): it listens from creation and hands each
// connection to BridgeHost. Defined by the toolkit's server (gtk/), so only
// programs that run the engine link it.
std::unique_ptr<WebProcessEndpoint> CreateBridgeServer();

}  // namespace nimbral
