#include "engine/Url.h"

#include <algorithm>
#include <cctype>

namespace nimbral {
namespace {

bool IsSchemeText(const std::string& scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

// Splits "host[:port]" (host may be a bracketed IPv6 address).
bool SplitHostPort(const std::string& authority, std::string* host, std::string* port) {
  size_t port_colon = std::string::npos;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    *host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      port_colon = close + 1;
    }
  } else {
    port_colon = authority.rfind(':');
    *host = authority.substr(0, port_colon);
  }
  if (port_colon != std::string::npos) {
    *port = authority.substr(port_colon + 1);
    if (!std::all_of(port->begin(), port->end(), [](unsigned char c) { return std::isdigit(c); }))
      return false;
  }
  return !host->empty();
}

}  // namespace

bool IsWebUrl(const std::string& url) {
  UrlParts parts;
  return ParseURL(url, &parts) && (parts.scheme == "http" || parts.scheme == "https");
}

bool BeginsWithWebScheme(const std::string& text) {
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

std::string AsciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool ParseURL(const std::string& url, UrlParts* parts) {
  size_t separator = url.find("://");
  if (separator == std::string::npos) return false;
  UrlParts result;
  result.scheme = AsciiLower(url.substr(0, separator));
  if (!IsSchemeText(result.scheme)) return false;
  size_t authority_start = separator + 3;
  size_t authority_end = url.find_first_of("/?#", authority_start);
  if (authority_end == std::string::npos) authority_end = url.size();
  std::string authority = url.substr(authority_start, authority_end - authority_start);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  if (!SplitHostPort(authority, &result.host, &result.port)) return false;
  result.host = AsciiLower(result.host);
  size_t path_end = url.find_first_of("?#", authority_end);
  result.path = url.substr(
      authority_end, path_end == std::string::npos ? std::string::npos : path_end - authority_end);
  if (result.path.empty()) result.path = "/";
  *parts = result;
  return true;
}

}  // namespace nimbral
