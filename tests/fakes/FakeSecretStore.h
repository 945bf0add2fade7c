#pragma once

#include <map>
#include <string>
#include <utility>

#include "core/SecretStore.h"

namespace nimbral {

// In-memory secret store. Each operation can be made to fail with a chosen
// status (unavailable, locked, denied, ...) to play the keyring's bad days.
class FakeSecretStore : public SecretStore {
 public:
  LookupResult Lookup(const std::string& service, const std::string& account) override;
  Status Store(const std::string& service, const std::string& account,
               const std::string& secret) override;
  Status Remove(const std::string& service, const std::string& account) override;

  // kOk (the default) lets the operation do its work.
  void FailLookup(Status status) { lookup_failure_ = status; }
  void FailStore(Status status) { store_failure_ = status; }
  void FailRemove(Status status) { remove_failure_ = status; }
  void FailEverything(Status status);

  // Direct access that bypasses the failure settings.
  void Put(const std::string& service, const std::string& account, const std::string& secret);
  void Erase(const std::string& service, const std::string& account);
  bool Has(const std::string& service, const std::string& account) const;
  std::string SecretOf(const std::string& service, const std::string& account) const;
  size_t size() const { return items_.size(); }

  int store_calls() const { return store_calls_; }
  int remove_calls() const { return remove_calls_; }

 private:
  using Key = std::pair<std::string, std::string>;
  std::map<Key, std::string> items_;
  Status lookup_failure_ = Status::kOk;
  Status store_failure_ = Status::kOk;
  Status remove_failure_ = Status::kOk;
  int store_calls_ = 0;
  int remove_calls_ = 0;
};

}  // namespace nimbral
