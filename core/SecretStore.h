#pragma once

#include <string>

namespace nimbral {

// The user's store of small secrets (a keyring), keyed by a service name and
// an account name. Implementations talk to the desktop's secret service; tests
// use an in-memory store.
//
// Each answer says exactly what happened, so that callers can tell "there is no
// such item" (safe to create one) from "the store could not be asked" (the item
// may well exist; never replace it then).
class SecretStore {
 public:
  enum class Status {
    kOk,           // found / stored / removed
    kNotFound,     // the store answered: no such item
    kUnavailable,  // no store is running or reachable
    kLocked,       // the store or the item is locked and stayed locked
    kDenied,       // the store or the user refused access
    kError,        // any other failure
  };

  struct LookupResult {
    Status status = Status::kError;
    std::string secret;  // the stored bytes when status is kOk
  };

  virtual ~SecretStore() = default;

  virtual LookupResult Lookup(const std::string& service, const std::string& account) = 0;
  // Adds an item, or replaces the secret of an existing one.
  virtual Status Store(const std::string& service, const std::string& account,
                       const std::string& secret) = 0;
  // kOk when an item was deleted, kNotFound when there was none.
  virtual Status Remove(const std::string& service, const std::string& account) = 0;

  // The process-wide store, installed once at start-up. Until then (and in
  // programs that never install one) every call answers kUnavailable.
  static SecretStore& Default();
  // Does not take ownership; the store must outlive its use. nullptr restores
  // the unavailable store.
  static void SetDefault(SecretStore* store);
};

// Readable text for a status, for diagnostic lines.
const char* SecretStoreStatusText(SecretStore::Status status);

}  // namespace nimbral
