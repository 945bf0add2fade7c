#include "engine/ScriptBridgePort.h"

#include <utility>

namespace nimbral {
namespace {

WebProcessEndpointFactory& EndpointFactory() {
  static auto* factory = new WebProcessEndpointFactory();
  return *factory;
}

PageWaitMarker& Marker() {
  static auto* marker = new PageWaitMarker();
  return *marker;
}

}  // namespace

void SetWebProcessEndpointFactory(WebProcessEndpointFactory factory) {
  EndpointFactory() = std::move(factory);
}

std::unique_ptr<WebProcessEndpoint> CreateWebProcessEndpoint() {
  return EndpointFactory() ? EndpointFactory()() : nullptr;
}

void SetPageWaitMarker(PageWaitMarker marker) { Marker() = std::move(marker); }

ScopedPageWaitsForUi::ScopedPageWaitsForUi(uint64_t page_id)
    : mark_(Marker() ? Marker()(page_id) : nullptr) {}

ScopedPageWaitsForUi::~ScopedPageWaitsForUi() = default;

}  // namespace nimbral
