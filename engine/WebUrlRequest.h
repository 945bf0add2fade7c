#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nimbral {

// A request the host makes itself (not a page), through the engine's network
// stack: it sends the cookies the pages' cookie store holds for its URL, and
// every cookie its answer sets is stored there before the client hears of the
// completion. It follows redirects, uses the system's proxy settings and
// checks TLS certificates (a bad certificate is a failure).
struct WebRequest {
  std::string url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;  // in order
  std::string body;                                          // sent when not empty
};

struct WebResponse {
  int status = 0;
  std::string status_text;
};

enum class WebUrlRequestState {
  kUnsent,
  kStarted,
  kHeadersReceived,
  kLoading,
  kDone,   // the whole answer has arrived
  kError,  // OnError has been called
  kAbort,  // the request was cancelled
};

// Notifications of one request, all on the UI thread and never from inside
// CreateWebUrlRequest: OnHeadersReceived once, OnData any number of times,
// then the end, which is either OnStateChange(kDone), OnError(code) or
// OnStateChange(kAbort). Nothing follows the end.
class WebUrlRequestClient {
 public:
  virtual ~WebUrlRequestClient() = default;
  virtual void OnStateChange(WebUrlRequestState state) = 0;
  virtual void OnHeadersReceived(const WebResponse& response) = 0;
  virtual void OnData(const std::string& bytes) = 0;
  // `error_code` is a NetError (engine/Client.h).
  virtual void OnError(int error_code) = 0;
};

// One running request. The transport keeps it (and its client) alive until
// the end has been reported.
class WebUrlRequest {
 public:
  virtual ~WebUrlRequest() = default;
  // Stops the request; the client hears kAbort unless it has already ended.
  virtual void Cancel() = 0;
};

// Makes requests; the engine installs one while it runs.
class WebUrlRequestFactory {
 public:
  virtual ~WebUrlRequestFactory() = default;
  virtual std::shared_ptr<WebUrlRequest> Create(const WebRequest& request,
                                                std::shared_ptr<WebUrlRequestClient> client) = 0;
};

// Not owned; nullptr removes it.
void SetWebUrlRequestFactory(WebUrlRequestFactory* factory);

// Starts `request`. Without a factory (no engine running) the client hears
// OnError(kNetErrorFailed) from a UI task, or nothing when no UI thread runs.
std::shared_ptr<WebUrlRequest> CreateWebUrlRequest(const WebRequest& request,
                                                   std::shared_ptr<WebUrlRequestClient> client);

}  // namespace nimbral
