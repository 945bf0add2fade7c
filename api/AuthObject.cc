#include "api/AuthObject.h"

#include <ctime>
#include <limits>

#include "api/AuthParameters.h"
#include "api/LoginRequestClient.h"
#include "api/ScriptBinding.h"
#include "core/AppConfig.h"
#include "core/Base64.h"
#include "core/KeyFileUserDefaults.h"
#include "core/KeychainMigrator.h"
#include "core/LocalStorageMigrator.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "core/ProtectData.h"
#include "core/SavedCredentials.h"
#include "core/UrlSigner.h"
#include "engine/Client.h"
#include "engine/Url.h"

namespace nimbral {
namespace {

// (url, parameters, callback): clientLogin and form B of migratorLogin.
constexpr ArgCheck kLoginArguments =
    Exactly(ArgType::kString, ArgType::kObject, ArgType::kFunction);

const char kNotEstablished[] = "No token or secret established";
const char kUnknownMethod[] = "Unknown URL signing method.";
const char kMissingData[] = "missing data argument";
const char kMissingDevId[] = "missing devid argument";
const char kDecryptError[] = "Error decrypting load data.";
const char kParseError[] = "Error parsing load data.";
const char kLoginContentType[] = "application/x-www-form-urlencoded";

int64_t SystemClock() { return static_cast<int64_t>(std::time(nullptr)); }

UserDefaults& ApplicationDefaults() {
  static KeyFileUserDefaults* defaults =
      new KeyFileUserDefaults(KeyFileUserDefaults::DefaultPath());
  return *defaults;
}

AuthObject::Environment DefaultEnvironment() {
  AuthObject::Environment environment;
  environment.clock = &SystemClock;
  environment.local_storage_folder = LocalStorageMigrator::DefaultFolder();
  environment.preferences_path = KeychainMigrator::DefaultPreferencesPath();
  environment.defaults = &ApplicationDefaults();
  return environment;
}

std::string ArgumentText(const CefRefPtr<CefV8Value>& value) {
  return ToUtf8(value->GetStringValue());
}

}  // namespace

struct AuthObject::Members {
  using M = ScriptMember<AuthObject>;
  static constexpr ArgType kString = ArgType::kString;

  static constexpr M kTable[] = {
      // clientLogin(url, parameters, callback)
      M::Function("clientLogin", kLoginArguments,
                  [](AuthObject& auth, ScriptCall& call) { auth.StartLogin(call); }),
      M::ReadWrite(
          "hostTimeDelta",
          [](AuthObject& auth) { return CefV8Value::CreateInt(auth.host_time_delta_); },
          [](AuthObject& auth, const CefRefPtr<CefV8Value>& value) {
            if (value) auth.host_time_delta_ = value->GetIntValue();
          }),
      M::Function("load", [](AuthObject& auth, ScriptCall& call) { auth.Load(call); }),
      M::Function("migratorLogin",
                  [](AuthObject& auth, ScriptCall& call) { auth.MigratorLogin(call); }),
      M::Function("save", [](AuthObject& auth, ScriptCall& call) { auth.Save(call); }),
      M::Function("setDevId", [](AuthObject& auth, ScriptCall& call) { auth.SetDevId(call); }),
      // setHostTime(seconds since 1970)
      M::Function("setHostTime", Exactly(ArgType::kAny),
                  [](AuthObject& auth, ScriptCall& call) {
                    int32_t host_time = call.Int(0);
                    auth.host_time_delta_ = host_time == 0 ? 0 : auth.DeltaTo(host_time);
                  }),
      // setSigningInfo(token, secret text, key [, host time])
      M::Function("setSigningInfo", Between(3, 4, kString, kString, kString, ArgType::kInt),
                  [](AuthObject& auth, ScriptCall& call) { auth.SetSigningInfo(call); }),
      // signUrl(url, method, parameters)
      M::Function("signUrl", Exactly(kString, kString, ArgType::kObject),
                  [](AuthObject& auth, ScriptCall& call) { auth.SignUrl(call); }),
      M::ReadOnly(
          "token",
          [](AuthObject& auth) { return CefV8Value::CreateString(MakeString(auth.token_)); }),
  };
  static_assert(IsSortedTable(kTable), "sorted by name");
};

AuthObject* AuthObject::GetInstance() {
  static AuthObject* instance = new AuthObject();  // kept until exit
  return instance;
}

AuthObject::AuthObject() : environment_(DefaultEnvironment()) {}

void AuthObject::ResetForTesting(Environment environment) {
  environment_ = std::move(environment);
  if (!environment_.clock) environment_.clock = &SystemClock;
  if (!environment_.defaults) environment_.defaults = &ApplicationDefaults();
  device_id_.clear();
  token_.clear();
  secret_.clear();
  host_time_delta_ = 0;
  migrated_password_.clear();
}

CefRefPtr<CefV8Value> AuthObject::CreateScriptObject() {
  return MakeScriptBinder(Members::kTable, this)->CreateObject();
}

std::string AuthObject::Timestamp() const {
  return std::to_string(Now() + static_cast<int64_t>(host_time_delta_));
}

int32_t AuthObject::DeltaTo(int32_t host_time) const {
  int64_t delta = static_cast<int64_t>(host_time) - Now();
  if (delta > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (delta < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(delta);
}

std::string AuthObject::ServiceName() const { return AppConfig::GetInstance()->name() + "Auth"; }

bool AuthObject::StartLogin(ScriptCall& call) {
  const CefV8ValueList& arguments = call.arguments;
  UrlSigner signer;
  AuthKeywordValues keywords{device_id_, token_, Timestamp(), migrated_password_};
  std::string error;
  if (!CollectAuthParameters(arguments[1], keywords, &signer, &error)) {
    call.Throw(error.c_str());
    return false;
  }
  // Sent in collection order, unsigned.
  WebRequest request;
  request.url = ArgumentText(arguments[0]);
  request.method = "POST";
  request.headers = {{"Content-Type", kLoginContentType}};
  request.body = signer.GetQuery();
  NIMBRAL_TRACE(kTraceApp) << "AuthObject::ClientLogin " << UrlForLog(request.url);

  auto client =
      std::make_shared<LoginRequestClient>(CefV8Context::GetCurrentContext(), arguments[2]);
  if (!IsWebUrl(request.url)) {
    // Only the web: a page must not read local files or other resources this way.
    client->FailLater(kNetErrorUnknownUrlScheme);
  } else {
    client->Start(request);
  }
  return true;
}

// load(blob)
void AuthObject::Load(ScriptCall& call) {
  if (call.size() == 0) return call.Throw(kMissingData);
  if (call.size() != 1) return call.Throw(kInvalidArgumentCount);
  std::string ciphertext;
  Base64Decode(call.Text(0), &ciphertext);
  std::string document = Unprotect(ServiceName(), ciphertext);
  if (document.empty()) return call.Throw(kDecryptError);
  SavedCredentials saved;
  // Credentials change only when the whole document was read: a new token
  // with the old secret would sign requests the server refuses.
  if (!ParseCredentialsDocument(document, &saved)) return call.Throw(kParseError);
  if (saved.has_token) token_ = saved.token;
  if (saved.has_secret) secret_ = saved.secret;
  if (!is_established()) call.Throw(kNotEstablished);
}

// migratorLogin() / migratorLogin(host): form A; migratorLogin(url, parameters, callback): form B.
void AuthObject::MigratorLogin(ScriptCall& call) {
  if (call.size() <= 1) {
    std::string host;
    if (call.size() == 1 && call[0]->IsString()) host = call.Text(0);
    return call.Return(TakeOverSession(host));
  }
  if (const char* error = CheckArguments(kLoginArguments, call.arguments)) {
    return call.Throw(error);
  }
  if (!KeychainTakeoverPending()) return call.Return(CefV8Value::CreateBool(false));
  if (migrated_password_.empty()) {
    SetKeychainMigrated();
    return call.Return(CefV8Value::CreateBool(false));
  }
  // The page has always received an empty string here.
  if (StartLogin(call)) call.Return(CefV8Value::CreateString(CefString()));
}

CefRefPtr<CefV8Value> AuthObject::TakeOverSession(const std::string& host) {
  ProtectData protect;
  LocalStorageMigrator local(host, environment_.local_storage_folder,
                             AppConfig::GetInstance()->run_name(), protect);
  if (local.IsPending() && local.Migrate()) {
    token_ = local.token();
    secret_ = local.session_key();
    local.MarkDone();
    NIMBRAL_TRACE(kTraceApp) << "AuthObject::MigratorLogin took over the session for host " << host;
    CefRefPtr<CefV8Value> result = CefV8Value::CreateArray();
    result->SetValue(0, CefV8Value::CreateString(MakeString(local.user_name())));
    return result;
  }
  KeychainMigrator keychain(environment_.preferences_path, SecretStore::Default(),
                            *environment_.defaults);
  if (keychain.IsPending() && keychain.ReadAccount()) {
    migrated_password_ = keychain.password();
    NIMBRAL_TRACE(kTraceApp) << "AuthObject::MigratorLogin offers the remembered screen name";
    return CefV8Value::CreateString(MakeString(keychain.screen_name()));
  }
  return CefV8Value::CreateBool(false);
}

bool AuthObject::KeychainTakeoverPending() {
  return KeychainMigrator(environment_.preferences_path, SecretStore::Default(),
                          *environment_.defaults)
      .IsPending();
}

void AuthObject::SetKeychainMigrated() {
  migrated_password_.clear();
  KeychainMigrator(environment_.preferences_path, SecretStore::Default(), *environment_.defaults)
      .SetMigratedFlag();
}

// save()
void AuthObject::Save(ScriptCall& call) {
  if (!is_established()) return call.Throw(kNotEstablished);
  std::string ciphertext = Protect(ServiceName(), CredentialsDocument(token_, secret_));
  call.Return(
      CefV8Value::CreateString(MakeString(ciphertext.empty() ? "" : Base64Encode(ciphertext))));
}

// setDevId(id)
void AuthObject::SetDevId(ScriptCall& call) {
  if (call.size() == 0) return call.Throw(kMissingDevId);
  if (call.size() != 1) return call.Throw(kInvalidArgumentCount);
  device_id_ = call.Text(0);
}

// setSigningInfo(token, secret text, key [, host time])
void AuthObject::SetSigningInfo(ScriptCall& call) {
  const CefV8ValueList& arguments = call.arguments;
  token_ = ArgumentText(arguments[0]);
  std::string secret_text = ArgumentText(arguments[1]);
  std::string key = ArgumentText(arguments[2]);
  if (key.empty() && !migrated_password_.empty()) {
    key = migrated_password_;
    SetKeychainMigrated();
  }
  secret_ = key.empty() ? secret_text : HmacSha256Base64(secret_text, key);
  int32_t host_time = arguments.size() == 4 ? arguments[3]->GetIntValue() : 0;
  host_time_delta_ = host_time == 0 ? 0 : DeltaTo(host_time);
  if (!is_established()) call.Throw(kNotEstablished);
}

// signUrl(url, method, parameters)
void AuthObject::SignUrl(ScriptCall& call) {
  const CefV8ValueList& arguments = call.arguments;
  CefRefPtr<CefV8Value>& retval = call.retval;
  if (!is_established()) return call.Throw(kNotEstablished);
  UrlSigner signer;
  AuthKeywordValues keywords{device_id_, token_, Timestamp(), migrated_password_};
  std::string error;
  if (!CollectAuthParameters(arguments[2], keywords, &signer, &error)) {
    return call.Throw(error.c_str());
  }
  std::string url = ArgumentText(arguments[0]);
  std::string method = ArgumentText(arguments[1]);
  if (method == "POST") {
    signer.Sign(url, secret_, method);
    NIMBRAL_TRACE(kTraceApp) << "AuthObject::SignUrl POST URL " << UrlForLog(url);
    retval = CefV8Value::CreateObject(nullptr);
    retval->SetValue("url", arguments[0], V8_PROPERTY_ATTRIBUTE_NONE);
    retval->SetValue("postdata", CefV8Value::CreateString(MakeString(signer.GetQuery())),
                     V8_PROPERTY_ATTRIBUTE_NONE);
  } else if (method == "GET") {
    signer.Sign(url, secret_, method);
    NIMBRAL_TRACE(kTraceApp) << "AuthObject::SignUrl Get URL " << UrlForLog(url);
    retval = CefV8Value::CreateString(MakeString(signer.GetUrl(url)));
  } else {
    call.Throw(kUnknownMethod);
  }
}

}  // namespace nimbral
