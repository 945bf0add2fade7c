#pragma once

#include <string>

namespace nimbral {

// A new random identifier in the form of a UUID (version 4): 36 characters,
// upper-case hexadecimal digits and hyphens. The bits come from a
// cryptographic random source, so the text can serve as a password. Empty if
// no random bytes could be had.
std::string GenerateUniqueId();

}  // namespace nimbral
