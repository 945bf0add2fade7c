#pragma once

#include <string>

#include "core/SecretStore.h"
#include "core/UserDefaults.h"

namespace nimbral {

// Offers the screen name remembered by the earlier desktop client, with its
// password from the user's secret store, until the takeover is recorded.
//
// Reads the property list at `preferences_path` (by default
// $XDG_CONFIG_HOME/Preferences/com.orv.ulo.desktop.plist, where the earlier
// client's Library preferences live on this platform; XML or binary format)
// for the string "default_screenname", and the secret of service "ULO" with
// that screen name as account. The user-defaults flag "ulo_keychain_migrated"
// records that the takeover is done. Nothing of the earlier client is changed.
class KeychainMigrator {
 public:
  static const char kScreenNameKey[];  // "default_screenname"
  static const char kSecretService[];  // "ULO"
  static const char kMigratedFlag[];   // "ulo_keychain_migrated"

  static std::string DefaultPreferencesPath();

  KeychainMigrator(std::string preferences_path, SecretStore& store, UserDefaults& defaults);

  // The preferences file is readable and the migrated flag is not set.
  bool IsPending() const;
  // Reads the screen name (false without one), then the password; a missing
  // or refused secret leaves the password empty and still answers true.
  bool ReadAccount();
  void SetMigratedFlag();

  const std::string& screen_name() const { return screen_name_; }
  const std::string& password() const { return password_; }

 private:
  std::string preferences_path_;
  SecretStore& store_;
  UserDefaults& defaults_;
  std::string screen_name_;
  std::string password_;
};

}  // namespace nimbral
