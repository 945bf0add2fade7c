#pragma once

#include "bridge/host/HostPageUrls.h"

namespace nimbral {

// The host's own knowledge of page addresses, for the bridge: what each view
// shows (engine/PageViewUrls), the addresses the UI process let each page go
// to (engine/PageNavigations) and which page opened which window
// (engine/PageOpeners); which of them to believe is the trust rule
// KnownFrameUrl. UI thread.
class HostPageRecords : public HostPageUrls {
 public:
  bool KnownUrl(uint64_t page_id, const std::string& reported_url, std::string* url) const override;
  bool OpenerUrl(uint64_t page_id, std::string* url) const override;
};

}  // namespace nimbral
