#include "core/SecretStore.h"

#include <atomic>

namespace nimbral {
namespace {

// Answers every request with kUnavailable: the state of a process that has no
// secret service.
class UnavailableSecretStore : public SecretStore {
 public:
  LookupResult Lookup(const std::string&, const std::string&) override {
    return {Status::kUnavailable, {}};
  }
  Status Store(const std::string&, const std::string&, const std::string&) override {
    return Status::kUnavailable;
  }
  Status Remove(const std::string&, const std::string&) override { return Status::kUnavailable; }
};

std::atomic<SecretStore*> g_default_store{nullptr};

}  // namespace

SecretStore& SecretStore::Default() {
  static UnavailableSecretStore unavailable;
  SecretStore* store = g_default_store.load();
  return store ? *store : unavailable;
}

void SecretStore::SetDefault(SecretStore* store) { g_default_store.store(store); }

const char* SecretStoreStatusText(SecretStore::Status status) {
  switch (status) {
    case SecretStore::Status::kOk:
      return "ok";
    case SecretStore::Status::kNotFound:
      return "item not found";
    case SecretStore::Status::kUnavailable:
      return "secret service unavailable";
    case SecretStore::Status::kLocked:
      return "keyring locked";
    case SecretStore::Status::kDenied:
      return "access denied";
    case SecretStore::Status::kError:
      return "error";
  }
  return "error";
}

}  // namespace nimbral
