#include "core/UniqueId.h"

#include <pk11pub.h>

#include <cstdint>
#include <cstring>

#include "core/NssInit.h"

namespace nimbral {

std::string GenerateUniqueId() {
  if (!EnsureNssInitialized()) return {};
  unsigned char bytes[16];
  if (PK11_GenerateRandom(bytes, sizeof(bytes)) != SECSuccess) return {};
  bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4: random
  bytes[8] = (bytes[8] & 0x3F) | 0x80;  // RFC 4122 variant
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < sizeof(bytes); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  explicit_bzero(bytes, sizeof(bytes));
  return text;
}

}  // namespace nimbral
