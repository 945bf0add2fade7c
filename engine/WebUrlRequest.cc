#include "engine/WebUrlRequest.h"

#include "engine/Client.h"
#include "engine/Tasks.h"

namespace nimbral {
namespace {

WebUrlRequestFactory* g_factory = nullptr;

// Stands in for a request that could not start: reports the failure later.
class FailedWebUrlRequest : public WebUrlRequest {
 public:
  void Cancel() override {}
};

}  // namespace

void SetWebUrlRequestFactory(WebUrlRequestFactory* factory) { g_factory = factory; }

std::shared_ptr<WebUrlRequest> CreateWebUrlRequest(const WebRequest& request,
                                                   std::shared_ptr<WebUrlRequestClient> client) {
  if (g_factory) return g_factory->Create(request, std::move(client));
  PostTask(ThreadId::kUI, [client]() { client->OnError(kNetErrorFailed); });
  return std::make_shared<FailedWebUrlRequest>();
}

}  // namespace nimbral
