// The settings file is the user's own and may be edited by hand or damaged:
// reading any key must work, and a value written must read back unchanged.

#include <fuzzer/FuzzedDataProvider.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/KeyFileUserDefaults.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string key = input.ConsumeRandomLengthString(32);
  const std::string value = input.ConsumeRandomLengthString(128);
  const std::string file = input.ConsumeRemainingBytesAsString();
  const std::string path = nimbral_fuzz::WriteInput(
      "settings.ini", reinterpret_cast<const uint8_t*>(file.data()), file.size());

  nimbral::KeyFileUserDefaults defaults(path);
  defaults.GetString(key);
  defaults.GetBool(key);
  nimbral::UnescapeKeyFileValue(file);
  if (defaults.SetString(key, value) && defaults.GetString(key) != value) abort();
  return 0;
}
