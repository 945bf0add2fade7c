// The earlier client's preference files (XML and binary property lists) are
// taken over at first start; they are files of unknown state.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/PropertyListReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  nimbral::PropertyListStrings strings;
  nimbral::ParsePropertyList(bytes, &strings);
  strings.clear();
  nimbral::ParseXmlPropertyList(bytes, &strings);
  strings.clear();
  nimbral::ParseBinaryPropertyList(bytes, &strings);
  return 0;
}
