#pragma once

#include <string>

namespace nimbral {

// The scheme of `url` as written (without the colon): letters, then letters,
// digits, "+", "-" or ".", up to the first ":". Empty when the text has no
// such scheme or is not a URL at all (characters a URL cannot hold, such as
// spaces, control characters, quotes, angle brackets or non-ASCII bytes).
std::string UrlScheme(const std::string& url);

// The scheme `text` begins with (without the colon), judged by the scheme
// alone: letters, then letters, digits, "+", "-" or ".", up to the first ":".
// What follows the colon may be anything (a link of the program's own scheme
// carries data of any kind). Empty when the text does not begin so.
std::string LeadingScheme(const std::string& text);

// Whether the page may hand `url` to the desktop's default application: only
// web pages (http, https with a host) and mail (mailto without attach or
// attachment fields, which would let a page attach the user's local files).
// Everything else — local files, script URLs, other programs' schemes —
// could start local programs or open local files.
bool IsUrlForDesktop(const std::string& url);

}  // namespace nimbral
