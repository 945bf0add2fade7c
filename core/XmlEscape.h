#pragma once

#include <string>

namespace nimbral {

// Escapes text for XML element content and double-quoted attribute values:
// "&" becomes "&amp;" (first, so later replacements are not escaped again),
// then "<" "&lt;", ">" "&gt;" and the double quote "&quot;". Every other byte,
// the single quote included, is copied unchanged.
std::string XmlEscape(const std::string& text);

}  // namespace nimbral
