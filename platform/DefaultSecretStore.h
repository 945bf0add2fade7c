#pragma once

#include <memory>

#include "core/SecretStore.h"

namespace nimbral {

// The user's keyring on this platform. Defined by the platform implementation,
// so only the executable links it.
std::unique_ptr<SecretStore> CreateDefaultSecretStore();

}  // namespace nimbral
