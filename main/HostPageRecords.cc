#include "main/HostPageRecords.h"

#include "engine/PageNavigations.h"
#include "engine/PageOpeners.h"
#include "engine/PageViewUrls.h"
#include "trust/TrustRules.h"

namespace nimbral {

bool HostPageRecords::KnownUrl(uint64_t page_id, const std::string& reported_url,
                               std::string* url) const {
  std::string view_url;
  const bool view_known = PageViewUrl(page_id, &view_url);
  const bool approved = PageNavigations::GetInstance()->WasApproved(page_id, reported_url);
  return KnownFrameUrl(view_known, view_url, reported_url, approved, url);
}

bool HostPageRecords::OpenerUrl(uint64_t page_id, std::string* url) const {
  return PageOpeners::GetInstance()->Find(page_id, url);
}

}  // namespace nimbral
