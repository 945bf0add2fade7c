// The update feed comes from the network: any bytes must parse into a feed or a
// refusal, and version comparison must stay a consistent order on what it reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Appcast.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  nimbral::Appcast appcast = nimbral::ParseAppcast(text);
  if (!appcast.valid) return 0;
  const nimbral::AppcastItem* highest = nimbral::HighestItem(appcast);
  if (!highest) return 0;
  for (const nimbral::AppcastItem& item : appcast.items) {
    if (nimbral::CompareVersions(item.version, highest->version) > 0) abort();
    const int forward = nimbral::CompareVersions(item.version, highest->version);
    const int backward = nimbral::CompareVersions(highest->version, item.version);
    if ((forward > 0) != (backward < 0) || (forward == 0) != (backward == 0)) abort();
  }
  return 0;
}
