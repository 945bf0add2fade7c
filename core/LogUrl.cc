#include "core/LogUrl.h"

#include <cctype>

namespace nimbral {
namespace {

// Where the authority begins: after "scheme://" or a leading "//"; npos when
// the URL has none (mailto:, about:, a plain text).
size_t AuthorityStart(const std::string& url) {
  if (url.compare(0, 2, "//") == 0) return 2;
  size_t i = 0;
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return std::string::npos;
  while (i < url.size()) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') break;
    ++i;
  }
  if (url.compare(i, 3, "://") != 0) return std::string::npos;
  return i + 3;
}

}  // namespace

std::string UrlForLog(const std::string& url) {
  const size_t cut = url.find_first_of("?#");
  std::string shown = url.substr(0, cut);
  const size_t authority = AuthorityStart(shown);
  if (authority != std::string::npos) {
    // The user information ends at the last "@" before the path.
    const size_t path = shown.find('/', authority);
    const size_t at = shown.rfind('@', path == std::string::npos ? std::string::npos : path);
    if (at != std::string::npos && at >= authority) shown.erase(authority, at + 1 - authority);
  }
  if (cut != std::string::npos) {
    shown += url[cut];
    shown += "\xE2\x80\xA6";  // U+2026 HORIZONTAL ELLIPSIS
  }
  return shown;
}

}  // namespace nimbral
