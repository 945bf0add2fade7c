#include "core/UrlScheme.h"

#include <cctype>
#include <cstring>

namespace nimbral {
namespace {

bool IsUrlCharacter(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;  // controls, space, non-ASCII
  return std::strchr("\"<>\\^`{|}", c) == nullptr;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Percent-decoded text (malformed escapes are kept as they stand).
std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = HexValue(text[i + 1]);
      int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// A query field's name as a mail program may end up reading it: decoded
// (again while escapes remain: "%2561" is "a" after two rounds), cut at the
// first NUL (C strings end there), without white space or other controls
// (which some programs drop), in lower case.
std::string FieldNameAsRead(std::string name) {
  for (int round = 0; round < 4; ++round) {
    std::string decoded = PercentDecoded(name);
    if (decoded == name) break;
    name = decoded;
  }
  name = name.substr(0, name.find('\0'));
  std::string kept;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) continue;
    kept += static_cast<char>(std::tolower(byte));
  }
  return kept;
}

// Whether a mailto URL's query names a field that attaches files. Fields are
// split at "&", ";" and any further "?", so that no way of writing the name
// slips past.
bool MailtoAttachesFiles(const std::string& url) {
  size_t query = url.find('?');
  if (query == std::string::npos) return false;
  std::string fields = url.substr(query + 1);
  size_t start = 0;
  while (start <= fields.size()) {
    size_t end = fields.find_first_of("&;?", start);
    if (end == std::string::npos) end = fields.size();
    std::string field = fields.substr(start, end - start);
    std::string name = FieldNameAsRead(field.substr(0, field.find('=')));
    if (name == "attach" || name == "attachment") return true;
    start = end + 1;
  }
  return false;
}

// An http(s) URL with "//" and a non-empty host.
bool HasWebHost(const std::string& url, size_t scheme_length) {
  size_t rest = scheme_length + 1;
  if (url.compare(rest, 2, "//") != 0) return false;
  size_t host_start = rest + 2;
  size_t host_end = url.find_first_of("/?#", host_start);
  std::string authority = url.substr(
      host_start, host_end == std::string::npos ? std::string::npos : host_end - host_start);
  size_t at = authority.rfind('@');
  std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
  return !host.empty() && host[0] != ':';
}

}  // namespace

std::string UrlScheme(const std::string& url) {
  for (unsigned char c : url) {
    if (!IsUrlCharacter(c)) return std::string();
  }
  return LeadingScheme(url);
}

std::string LeadingScheme(const std::string& url) {
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return std::string();
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return std::string();
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::string();
  }
  return url.substr(0, colon);
}

bool IsUrlForDesktop(const std::string& url) {
  const std::string scheme = Lower(UrlScheme(url));
  if (scheme == "http" || scheme == "https") return HasWebHost(url, scheme.size());
  if (scheme == "mailto") return !MailtoAttachesFiles(url);
  return false;
}

}  // namespace nimbral
