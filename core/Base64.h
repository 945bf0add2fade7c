#pragma once

#include <string>

namespace nimbral {

// Base64 with the standard alphabet and "=" padding, without line breaks
// (RFC 4648 section 4).
std::string Base64Encode(const std::string& bytes);

// Strict decoding: the length is a multiple of four, only the standard
// alphabet, "=" only as the final one or two characters. False (and `bytes`
// cleared) for anything else, including white space.
bool Base64Decode(const std::string& text, std::string* bytes);

}  // namespace nimbral
