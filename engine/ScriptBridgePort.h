#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nimbral {

// What the engine needs from the script bridge, which lives in a layer above
// it (bridge/host/): where web processes reach the host, and a way to say that
// a page's script stands still until the UI process answers. The program sets
// both before the engine starts; unset, pages get no host objects and nothing
// is marked. UI thread only.

// Where web processes connect: a socket in a private folder and the token a
// web process presents first. Made when the engine configures its web
// processes, released with the browsing context.
class WebProcessEndpoint {
 public:
  virtual ~WebProcessEndpoint() = default;
  virtual bool is_listening() const = 0;
  // The socket's folder (the web processes' sandbox must see it).
  virtual const std::string& directory() const = 0;
  virtual const std::string& socket_path() const = 0;
  virtual const std::string& token() = 0;
};
using WebProcessEndpointFactory = std::function<std::unique_ptr<WebProcessEndpoint>()>;
void SetWebProcessEndpointFactory(WebProcessEndpointFactory factory);
// A new endpoint, or nullptr when no factory is set.
std::unique_ptr<WebProcessEndpoint> CreateWebProcessEndpoint();

// Held while the web process of a page waits for the UI process.
class PageWaitMark {
 public:
  virtual ~PageWaitMark() = default;
};
// Marks the web process of page `page_id`; nullptr when there is none.
using PageWaitMarker = std::function<std::unique_ptr<PageWaitMark>(uint64_t page_id)>;
void SetPageWaitMarker(PageWaitMarker marker);

// While one exists, the web process of page `page_id` waits for the UI process
// (WebKit asked the UI for a new window, a dialog or a decision and the page's
// script stands still until the answer). Such a process cannot answer a call,
// so calls into it fail at once instead of waiting for the time-out; it is
// not counted as unresponsive for that.
class ScopedPageWaitsForUi {
 public:
  explicit ScopedPageWaitsForUi(uint64_t page_id);
  ~ScopedPageWaitsForUi();
  ScopedPageWaitsForUi(const ScopedPageWaitsForUi&) = delete;
  ScopedPageWaitsForUi& operator=(const ScopedPageWaitsForUi&) = delete;

 private:
  std::unique_ptr<PageWaitMark> mark_;
};

}  // namespace nimbral
