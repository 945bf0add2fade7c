#pragma once

#include <string>

namespace nimbral {

// The parts of an absolute "scheme://host[:port]/path?query#fragment" URL.
struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case, without brackets for IPv6
  std::string port;    // empty when absent
  std::string path;    // with the leading "/", "/" when empty
};

// False for anything that is not an absolute URL with "://" and a host.
bool ParseURL(const std::string& url, UrlParts* parts);

// An absolute http or https URL with a host (the scheme in any case): what a
// web page's address looks like once the engine has it, and all that the
// transport may fetch (anything else would let a caller read local or other
// resources).
bool IsWebUrl(const std::string& url);
// Whether `text` begins with exactly "http://" or "https://" (lower case): the
// test for text a person typed, which the engine has not read yet.
bool BeginsWithWebScheme(const std::string& text);

// `text` with its letters in lower case, byte by byte (schemes and host names
// compare without regard to case).
std::string AsciiLower(std::string text);

}  // namespace nimbral
