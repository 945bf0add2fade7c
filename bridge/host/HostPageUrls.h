#pragma once

#include <cstdint>
#include <string>

namespace nimbral {

// What the UI process itself knows of a page's address. A web process's word
// for the document a new main-frame script context belongs to is not trusted:
// the bridge asks this instead. The host (main/) answers from its views, the
// navigations it approved and the windows it saw pages open. UI thread.
class HostPageUrls {
 public:
  virtual ~HostPageUrls() = default;
  // The address the host holds for page `page_id`, whose web process reports
  // `reported_url`; false when the host knows none.
  virtual bool KnownUrl(uint64_t page_id, const std::string& reported_url,
                        std::string* url) const = 0;
  // The address of the page that opened page `page_id` when it did; false
  // when the host saw no page open it.
  virtual bool OpenerUrl(uint64_t page_id, std::string* url) const = 0;
};

}  // namespace nimbral
