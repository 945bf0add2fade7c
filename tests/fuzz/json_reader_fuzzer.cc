// JSON objects come from stored page data and the network.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/JsonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nimbral::JsonStringMembers members;
  nimbral::ParseJsonObjectStrings(std::string(reinterpret_cast<const char*>(data), size), &members);
  return 0;
}
