#pragma once

#include <cstdint>
#include <string>

namespace nimbral {

// The number a badge text stands for: its leading decimal integer after
// white space and one optional sign; 0 without digits; values beyond the
// 32-bit range give the nearest 32-bit limit.
int32_t BadgeCount(const std::u16string& text);

}  // namespace nimbral
