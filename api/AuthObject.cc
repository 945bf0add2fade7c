#include "api/AuthObject.h"

#include <ctime>
#include <limits>

#include "api/AuthParameters.h"
#include "api/BridgeUtil.h"
#include "api/LoginRequestClient.h"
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

enum AuthMember {
  kClientLogin,
  kHostTimeDelta,
  kLoad,
  kMigratorLogin,
  kSave,
  kSetDevId,
  kSetHostTime,
  kSetSigningInfo,
  kSignUrl,
  kToken,
};

const MemberEntry kAuthMembers[] = {
    {"clientLogin", kMemberFunction}, {"hostTimeDelta", kMemberReadWriteProperty},
    {"load", kMemberFunction},        {"migratorLogin", kMemberFunction},
    {"save", kMemberFunction},        {"setDevId", kMemberFunction},
    {"setHostTime", kMemberFunction}, {"setSigningInfo", kMemberFunction},
    {"signUrl", kMemberFunction},     {"token", kMemberReadOnlyProperty},
};
const int kAuthMemberCount = sizeof(kAuthMembers) / sizeof(kAuthMembers[0]);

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

// Serves the functions of app.auth; holds no state.
class AuthObject::Handler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    AuthObject* auth = AuthObject::GetInstance();
    switch (FindMember(kAuthMembers, kAuthMemberCount, ToUtf8(name).c_str())) {
      case kClientLogin:
        auth->ClientLogin(arguments, exception);
        return true;
      case kLoad:
        auth->Load(arguments, exception);
        return true;
      case kMigratorLogin:
        auth->MigratorLogin(arguments, retval, exception);
        return true;
      case kSave:
        auth->Save(retval, exception);
        return true;
      case kSetDevId:
        auth->SetDevId(arguments, exception);
        return true;
      case kSetHostTime:
        auth->SetHostTime(arguments, exception);
        return true;
      case kSetSigningInfo:
        auth->SetSigningInfo(arguments, exception);
        return true;
      case kSignUrl:
        auth->SignUrl(arguments, retval, exception);
        return true;
      default:
        return false;
    }
  }
};

// Serves the properties token and hostTimeDelta; holds no state.
class AuthObject::Accessor : public CefV8Accessor {
 public:
  bool Get(const CefString& name, const CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value>& retval,
           CefString& exception) override {
    AuthObject* auth = AuthObject::GetInstance();
    switch (FindMember(kAuthMembers, kAuthMemberCount, ToUtf8(name).c_str())) {
      case kHostTimeDelta:
        retval = CefV8Value::CreateInt(auth->host_time_delta_);
        return true;
      case kToken:
        retval = CefV8Value::CreateString(MakeString(auth->token_));
        return true;
      default:
        return false;
    }
  }

  bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
           const CefRefPtr<CefV8Value> value, CefString& exception) override {
    if (FindMember(kAuthMembers, kAuthMemberCount, ToUtf8(name).c_str()) != kHostTimeDelta) {
      return false;
    }
    if (value) AuthObject::GetInstance()->HostTimeDelta(value);
    return true;
  }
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
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(std::make_shared<Accessor>());
  AddMembers(object, kAuthMembers, kAuthMemberCount, std::make_shared<Handler>());
  return object;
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

// clientLogin(url, parameters, callback)
void AuthObject::ClientLogin(const CefV8ValueList& arguments, CefString& exception) {
  if (arguments.size() != 3) return SetException(exception, kInvalidArgumentCount);
  if (!arguments[0]->IsString() || !arguments[1]->IsObject() || !arguments[2]->IsFunction()) {
    return SetException(exception, kInvalidArgumentType);
  }
  StartLogin(arguments, exception);
}

bool AuthObject::StartLogin(const CefV8ValueList& arguments, CefString& exception) {
  UrlSigner signer;
  AuthKeywordValues keywords{device_id_, token_, Timestamp(), migrated_password_};
  std::string error;
  if (!CollectAuthParameters(arguments[1], keywords, &signer, &error)) {
    SetException(exception, error.c_str());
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
void AuthObject::Load(const CefV8ValueList& arguments, CefString& exception) {
  if (arguments.empty()) return SetException(exception, kMissingData);
  if (arguments.size() != 1) return SetException(exception, kInvalidArgumentCount);
  std::string ciphertext;
  Base64Decode(ArgumentText(arguments[0]), &ciphertext);
  std::string document = Unprotect(ServiceName(), ciphertext);
  if (document.empty()) return SetException(exception, kDecryptError);
  SavedCredentials saved;
  // Credentials change only when the whole document was read: a new token
  // with the old secret would sign requests the server refuses.
  if (!ParseCredentialsDocument(document, &saved)) return SetException(exception, kParseError);
  if (saved.has_token) token_ = saved.token;
  if (saved.has_secret) secret_ = saved.secret;
  if (!is_established()) SetException(exception, kNotEstablished);
}

// migratorLogin() / migratorLogin(host): form A; migratorLogin(url, parameters, callback): form B.
void AuthObject::MigratorLogin(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                               CefString& exception) {
  if (arguments.size() <= 1) {
    std::string host;
    if (arguments.size() == 1 && arguments[0]->IsString()) host = ArgumentText(arguments[0]);
    retval = TakeOverSession(host);
    return;
  }
  if (arguments.size() != 3) return SetException(exception, kInvalidArgumentCount);
  if (!arguments[0]->IsString() || !arguments[1]->IsObject() || !arguments[2]->IsFunction()) {
    return SetException(exception, kInvalidArgumentType);
  }
  if (!KeychainTakeoverPending()) {
    retval = CefV8Value::CreateBool(false);
    return;
  }
  if (migrated_password_.empty()) {
    SetKeychainMigrated();
    retval = CefV8Value::CreateBool(false);
    return;
  }
  // The page has always received an empty string here.
  if (StartLogin(arguments, exception)) retval = CefV8Value::CreateString(CefString());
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
void AuthObject::Save(CefRefPtr<CefV8Value>& retval, CefString& exception) {
  if (!is_established()) return SetException(exception, kNotEstablished);
  std::string ciphertext = Protect(ServiceName(), CredentialsDocument(token_, secret_));
  retval = CefV8Value::CreateString(MakeString(ciphertext.empty() ? "" : Base64Encode(ciphertext)));
}

// setDevId(id)
void AuthObject::SetDevId(const CefV8ValueList& arguments, CefString& exception) {
  if (arguments.empty()) return SetException(exception, kMissingDevId);
  if (arguments.size() != 1) return SetException(exception, kInvalidArgumentCount);
  device_id_ = ArgumentText(arguments[0]);
}

// setHostTime(seconds since 1970)
void AuthObject::SetHostTime(const CefV8ValueList& arguments, CefString& exception) {
  if (arguments.size() != 1) return SetException(exception, kInvalidArgumentCount);
  int32_t host_time = arguments[0]->GetIntValue();
  host_time_delta_ = host_time == 0 ? 0 : DeltaTo(host_time);
}

// setSigningInfo(token, secret text, key [, host time])
void AuthObject::SetSigningInfo(const CefV8ValueList& arguments, CefString& exception) {
  if (arguments.size() != 3 && arguments.size() != 4) {
    return SetException(exception, kInvalidArgumentCount);
  }
  if (!arguments[0]->IsString() || !arguments[1]->IsString() || !arguments[2]->IsString() ||
      (arguments.size() == 4 && !arguments[3]->IsInt())) {
    return SetException(exception, kInvalidArgumentType);
  }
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
  if (!is_established()) SetException(exception, kNotEstablished);
}

// signUrl(url, method, parameters)
void AuthObject::SignUrl(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                         CefString& exception) {
  if (arguments.size() != 3) return SetException(exception, kInvalidArgumentCount);
  if (!arguments[0]->IsString() || !arguments[1]->IsString() || !arguments[2]->IsObject()) {
    return SetException(exception, kInvalidArgumentType);
  }
  if (!is_established()) return SetException(exception, kNotEstablished);
  UrlSigner signer;
  AuthKeywordValues keywords{device_id_, token_, Timestamp(), migrated_password_};
  std::string error;
  if (!CollectAuthParameters(arguments[2], keywords, &signer, &error)) {
    return SetException(exception, error.c_str());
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
    SetException(exception, kUnknownMethod);
  }
}

}  // namespace nimbral
