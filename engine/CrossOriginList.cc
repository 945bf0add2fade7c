#include "engine/CrossOriginList.h"

#include "engine/Url.h"

namespace nimbral {

std::string OriginOf(const std::string& url) {
  UrlParts parts;
  if (!ParseURL(url, &parts)) return std::string();
  std::string origin = parts.scheme + "://" + parts.host;
  if (!parts.port.empty()) origin += ":" + parts.port;
  return origin;
}

bool CrossOriginList::AddEntry(const std::string& source_origin, const std::string& target_protocol,
                               const std::string& target_domain, bool allow_target_subdomains) {
  if (source_origin.empty() || target_protocol.empty() || target_domain.empty()) return false;
  entries_.push_back({AsciiLower(source_origin), AsciiLower(target_protocol),
                      AsciiLower(target_domain), allow_target_subdomains});
  return true;
}

std::vector<std::string> CrossOriginList::PatternsForPage(const std::string& page_url) const {
  std::vector<std::string> patterns;
  std::string origin = OriginOf(page_url);
  if (origin.empty()) return patterns;
  for (const Entry& entry : entries_) {
    if (entry.source_origin != origin) continue;
    patterns.push_back(entry.target_protocol + "://" + entry.target_domain + "/*");
    if (entry.allow_target_subdomains) {
      patterns.push_back(entry.target_protocol + "://*." + entry.target_domain + "/*");
    }
  }
  return patterns;
}

}  // namespace nimbral
