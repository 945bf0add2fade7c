#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bridge/host/CefV8.h"
#include "core/UserDefaults.h"

namespace nimbral {

struct ScriptCall;

// The session credentials of the signed-in user and the page's `app.auth`:
// request signing, login requests, saving and loading the credentials as an
// encrypted blob, and the one-time takeover of an earlier client's session.
// One instance per process, shared by every window; UI thread only. Token and
// secret live in native memory only: script can read the token, never the
// secret.
class AuthObject {
 public:
  // Where the takeover looks and what the clock says; the defaults are the
  // user's folders, settings file and the system clock.
  struct Environment {
    std::function<int64_t()> clock;  // seconds since 1970-01-01 UTC
    std::string local_storage_folder;
    std::string preferences_path;
    UserDefaults* defaults = nullptr;  // not owned
  };

  static AuthObject* GetInstance();

  // app.auth for one context: a fresh binder of the member table.
  CefRefPtr<CefV8Value> CreateScriptObject();

  const std::string& token() const { return token_; }
  bool is_established() const { return !token_.empty() && !secret_.empty(); }

  // Back to the empty state, with `environment` in force.
  void ResetForTesting(Environment environment);

 private:
  struct Members;

  AuthObject();

  void Load(ScriptCall& call);
  // migratorLogin() / migratorLogin(host): form A; migratorLogin(url, parameters, callback): form
  // B.
  void MigratorLogin(ScriptCall& call);
  void Save(ScriptCall& call);
  void SetDevId(ScriptCall& call);
  void SetSigningInfo(ScriptCall& call);
  void SignUrl(ScriptCall& call);

  // Collects the parameters of (url, parameters, callback) and sends the
  // login; false when an exception was stored.
  bool StartLogin(ScriptCall& call);
  CefRefPtr<CefV8Value> TakeOverSession(const std::string& host);
  bool KeychainTakeoverPending();
  void SetKeychainMigrated();

  int64_t Now() const { return environment_.clock(); }
  std::string Timestamp() const;
  // t − now, within the 32-bit range of the delta.
  int32_t DeltaTo(int32_t host_time) const;
  std::string ServiceName() const;

  Environment environment_;
  std::string device_id_;
  std::string token_;
  std::string secret_;
  int32_t host_time_delta_ = 0;
  std::string migrated_password_;
};

}  // namespace nimbral
