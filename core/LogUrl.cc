#include "core/LogUrl.h"

namespace nimbral {

std::string UrlForLog(const std::string& url) {
  size_t cut = url.find_first_of("?#");
  if (cut == std::string::npos) return url;
  return url.substr(0, cut + 1) + "\xE2\x80\xA6";  // U+2026 HORIZONTAL ELLIPSIS
}

}  // namespace nimbral
