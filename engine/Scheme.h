#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace nimbral {

// How the engine treats URLs of a custom scheme.
struct SchemeOptions {
  bool is_standard = true;           // host and path are parsed as for "http"
  bool is_local = false;             // only pages of local schemes may load it
  bool is_display_isolated = false;  // only pages of the same scheme may show it
};

// Response head of a scheme request.
struct SchemeResponse {
  std::string mime_type;
  int status = 200;
  int64_t content_length = -1;  // -1: unknown
};

// Answers one request; created per request by a factory. Runs on the UI thread.
class SchemeHandler {
 public:
  virtual ~SchemeHandler() = default;
  // Starts the request; false fails it.
  virtual bool ProcessRequest() = 0;
  virtual SchemeResponse GetResponseHeaders() = 0;
  // Copies up to `wanted` bytes into `buffer` and sets `*read`; false at the end.
  virtual bool ReadResponse(char* buffer, size_t wanted, size_t* read) = 0;
};

// Creates the handler of one request, or nullptr to refuse the request.
class SchemeHandlerFactory {
 public:
  virtual ~SchemeHandlerFactory() = default;
  virtual std::unique_ptr<SchemeHandler> Create(const std::string& scheme,
                                                const std::string& url) = 0;
};

}  // namespace nimbral
