#pragma once

#include <cstddef>
#include <string>

#include "core/SecretStore.h"

namespace nimbral {

// Encrypts small secrets so that only the same user can read them back.
//
// The secret store holds one random password per service name (account "*").
// Every operation reads that password, derives an AES-256 key from it
// (PBKDF2-HMAC-SHA1, salt "kelpVine", 1000 iterations, 32 bytes) and uses it
// for AES-256-CBC with PKCS #7 padding and an all-zero IV. The ciphertext is
// the bare cipher output; these parameters are a stored format and must never
// change. Nothing is cached: the key is wiped after each operation.
//
// Bytes are carried in std::string. Failures give an empty result.
class ProtectData {
 public:
  enum class LoadKeyResult {
    kLoaded,        // key derived from the stored password
    kNoItem,        // the store answered that there is no item
    kNoKey,         // there is an item, but its password is empty and derives no key
    kStoreFailed,   // the store could not be asked (unavailable, locked, denied, ...)
    kDeriveFailed,  // the crypto library failed; says nothing about the item
  };

  explicit ProtectData(SecretStore& store);
  // Uses SecretStore::Default().
  ProtectData();

  // Creates the service's password when the store has no item for it (or the
  // item's password derives no key). When the store is unavailable, locked or
  // refuses access, fails and leaves any existing item alone, so that earlier
  // ciphertexts stay readable.
  std::string Protect(const std::string& service, const std::string& plaintext);
  // Never creates an item.
  std::string Unprotect(const std::string& service, const std::string& ciphertext);

  // Fills `key` (32 bytes) on kLoaded; the caller wipes it.
  LoadKeyResult LoadKey(const std::string& service, std::string* key);
  // Replaces the service's item by one holding `password`; answers the status
  // of adding it (or of the removal when that failed).
  SecretStore::Status SavePassword(const std::string& service, const std::string& password);
  SecretStore::Status RemovePassword(const std::string& service);

  static const char kAccount[];

 private:
  bool CreatePassword(const std::string& service);

  SecretStore& store_;
};

// The same operations on the process-wide secret store.
std::string Protect(const std::string& service, const std::string& plaintext);
std::string Unprotect(const std::string& service, const std::string& ciphertext);

// PBKDF2 (PKCS #5 v2.0) with HMAC-SHA1; empty on failure.
std::string Pbkdf2HmacSha1(const std::string& password, const std::string& salt, int iterations,
                           size_t length);

// The key for a stored password: PBKDF2-HMAC-SHA1 with the fixed salt,
// iteration count and length; empty when none can be derived.
std::string DeriveProtectKey(const std::string& password);

}  // namespace nimbral
