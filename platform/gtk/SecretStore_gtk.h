#pragma once

#include <string>

#include "core/SecretStore.h"

namespace nimbral {

// The user's keyring through the freedesktop Secret Service (gnome-keyring,
// KWallet, KeePassXC, ...) by way of libsecret. Items carry the attributes
// "service" and "account" and live in the default collection.
//
// Calls block until the service answers (it may show an unlock prompt).
// Locked items are unlocked through the service's prompt; an item that stays
// locked is reported as kLocked, never as missing.
class SecretStoreGtk : public SecretStore {
 public:
  LookupResult Lookup(const std::string& service, const std::string& account) override;
  Status Store(const std::string& service, const std::string& account,
               const std::string& secret) override;
  Status Remove(const std::string& service, const std::string& account) override;
};

}  // namespace nimbral
