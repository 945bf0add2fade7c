#include "tests/fakes/FakeSecretStore.h"

namespace nimbral {

SecretStore::LookupResult FakeSecretStore::Lookup(const std::string& service,
                                                  const std::string& account) {
  if (lookup_failure_ != Status::kOk) return {lookup_failure_, {}};
  auto it = items_.find({service, account});
  if (it == items_.end()) return {Status::kNotFound, {}};
  return {Status::kOk, it->second};
}

SecretStore::Status FakeSecretStore::Store(const std::string& service, const std::string& account,
                                           const std::string& secret) {
  ++store_calls_;
  if (store_failure_ != Status::kOk) return store_failure_;
  items_[{service, account}] = secret;
  return Status::kOk;
}

SecretStore::Status FakeSecretStore::Remove(const std::string& service,
                                            const std::string& account) {
  ++remove_calls_;
  if (remove_failure_ != Status::kOk) return remove_failure_;
  return items_.erase({service, account}) ? Status::kOk : Status::kNotFound;
}

void FakeSecretStore::FailEverything(Status status) {
  lookup_failure_ = store_failure_ = remove_failure_ = status;
}

void FakeSecretStore::Put(const std::string& service, const std::string& account,
                          const std::string& secret) {
  items_[{service, account}] = secret;
}

void FakeSecretStore::Erase(const std::string& service, const std::string& account) {
  items_.erase({service, account});
}

bool FakeSecretStore::Has(const std::string& service, const std::string& account) const {
  return items_.count({service, account}) != 0;
}

std::string FakeSecretStore::SecretOf(const std::string& service,
                                      const std::string& account) const {
  auto it = items_.find({service, account});
  return it == items_.end() ? std::string() : it->second;
}

}  // namespace nimbral
