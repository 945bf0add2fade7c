// config.xml is read from the user's and the package's folders: a damaged or
// hostile file must be refused or read, never crash the host at start.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/AppConfig.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = nimbral_fuzz::WriteInput("config.xml", data, size);
  nimbral::AppConfig config("/opt/nimbral/bin", nimbral_fuzz::PrivateFolder() + "/data");
  if (config.Load(path)) {
    config.GetResourcePath("nonet/content.html");
    config.GetDataPath("Cookies");
    config.ExpandPathVariables(config.main_url());
  }
  return 0;
}
