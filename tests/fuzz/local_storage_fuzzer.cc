// The earlier client's local-storage database is opened at first start to take
// over the signed-in session. Any file in its place must be refused or read.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/LocalStorageMigrator.h"
#include "core/ProtectData.h"
#include "tests/fakes/FakeSecretStore.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static nimbral::FakeSecretStore store;
  static nimbral::ProtectData protect(store);
  const std::string folder = nimbral_fuzz::PrivateFolder() + "/localStorage";
  mkdir(folder.c_str(), 0700);
  nimbral::LocalStorageMigrator migrator("chat.example", folder, "nimbral", protect);
  const std::string name = migrator.DatabasePath().substr(folder.size() + 1);
  nimbral_fuzz::WriteInput("localStorage/" + name, data, size);
  migrator.Migrate();

  const std::string text(reinterpret_cast<const char*>(data), size);
  nimbral::DecodeQueryValue(text);
  nimbral::SessionValueFromColumn(data, static_cast<int>(size), true);
  nimbral::SessionValueFromColumn(data, static_cast<int>(size), false);
  return 0;
}
