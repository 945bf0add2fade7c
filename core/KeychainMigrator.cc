#include "core/KeychainMigrator.h"

#include <unistd.h>

#include <utility>

#include "core/PropertyListReader.h"
#include "core/UserDirectories.h"

namespace nimbral {

const char KeychainMigrator::kScreenNameKey[] = "default_screenname";
const char KeychainMigrator::kSecretService[] = "ULO";
const char KeychainMigrator::kMigratedFlag[] = "ulo_keychain_migrated";

std::string KeychainMigrator::DefaultPreferencesPath() {
  return ConfigHomeDirectory() + "/Preferences/com.orv.ulo.desktop.plist";
}

KeychainMigrator::KeychainMigrator(std::string preferences_path, SecretStore& store,
                                   UserDefaults& defaults)
    : preferences_path_(std::move(preferences_path)), store_(store), defaults_(defaults) {}

bool KeychainMigrator::IsPending() const {
  return access(preferences_path_.c_str(), R_OK) == 0 && !defaults_.GetBool(kMigratedFlag);
}

bool KeychainMigrator::ReadAccount() {
  PropertyListStrings preferences;
  if (!ReadPropertyListFile(preferences_path_, &preferences)) return false;
  auto found = preferences.find(kScreenNameKey);
  if (found == preferences.end()) return false;
  screen_name_ = found->second;
  password_.clear();
  SecretStore::LookupResult secret = store_.Lookup(kSecretService, screen_name_);
  if (secret.status == SecretStore::Status::kOk) password_ = std::move(secret.secret);
  return true;
}

void KeychainMigrator::SetMigratedFlag() { defaults_.SetBool(kMigratedFlag, true); }

}  // namespace nimbral
