#include "core/NssInit.h"

#include <nss.h>

#include <mutex>

#include "core/Log.h"

namespace nimbral {
namespace {

// Oldest NSS with everything used here (PK11_Encrypt, PBKDF2 through
// PK11_PBEKeyGen).
constexpr char kMinimumNssVersion[] = "3.26";

bool StartNss() {
  if (!NSS_VersionCheck(kMinimumNssVersion)) {
    NIMBRAL_LOG(kLogError) << "NSS is older than " << kMinimumNssVersion;
    return false;
  }
  // Another part of the process may have started NSS already.
  if (NSS_IsInitialized()) return true;
  if (NSS_NoDB_Init(nullptr) != SECSuccess) {
    NIMBRAL_LOG(kLogError) << "NSS could not be initialised without a database";
    return false;
  }
  return true;
}

}  // namespace

bool EnsureNssInitialized() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] { started = StartNss(); });
  return started;
}

}  // namespace nimbral
