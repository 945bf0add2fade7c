#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace nimbral {

struct HttpFetchResult {
  bool ok = false;  // a complete 2xx answer within the limits
  int status = 0;   // HTTP status, 0 when none arrived
  std::string body;
  std::string error;  // what went wrong, for a log line or a dialog
};

// Plain GET requests without cookies, credentials or a cache, for small
// documents such as an update feed.
class HttpFetcher {
 public:
  virtual ~HttpFetcher() = default;
  // Calls `done` once, on the UI thread. A body longer than the fetcher's
  // limit fails the request.
  virtual void Get(const std::string& url, std::function<void(const HttpFetchResult&)> done) = 0;
};

// This platform's fetcher; only the executable links it.
std::unique_ptr<HttpFetcher> CreateHttpFetcher(int timeout_seconds, size_t max_body_bytes);

}  // namespace nimbral
