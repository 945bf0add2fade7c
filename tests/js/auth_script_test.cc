// app.auth through the real bridge: members, argument rules, keyword
// collection, signing, saved credentials, the session takeover and the
// completion of login requests (over a recording transport).

#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api/AuthObject.h"
#include "api/ScriptInstaller.h"
#include "bridge/host/BridgeHost.h"
#include "core/AppConfig.h"
#include "core/Base64.h"
#include "core/CommandLine.h"
#include "core/KeyFileUserDefaults.h"
#include "core/ProtectData.h"
#include "core/UrlSigner.h"
#include "tests/fakes/FakeSecretStore.h"
#include "tests/fakes/FakeWebUrlRequest.h"
#include "tests/fakes/ScopedTempDir.h"
#include "tests/js/JsTestPage.h"

namespace nimbral {
namespace {

namespace fs = std::filesystem;
using testing_js::JsTestPage;
using testing_js::PumpHostUntil;

const int64_t kNow = 1700000000;

struct ScriptCase {
  std::string script;
  std::string expected;
};

// Base64 of HMAC-SHA256 by GLib, independent of the host's own digest code.
std::string GlibHmacBase64(const std::string& message, const std::string& key) {
  GHmac* hmac =
      g_hmac_new(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(key.data()), key.size());
  g_hmac_update(hmac, reinterpret_cast<const guchar*>(message.data()), message.size());
  guint8 digest[32];
  gsize length = sizeof digest;
  g_hmac_get_digest(hmac, digest, &length);
  g_hmac_unref(hmac);
  gchar* encoded = g_base64_encode(digest, length);
  std::string result = encoded;
  g_free(encoded);
  return result;
}

// A script string literal.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

class AuthScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandLine::Init(1, std::vector<const char*>{"nimbral"}.data());
    BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
    SecretStore::SetDefault(&store_);
    defaults_ = std::make_unique<KeyFileUserDefaults>(temp_.path() + "/config/defaults.conf");
    AuthObject::Environment environment;
    environment.clock = [this]() { return now_; };
    environment.local_storage_folder = LocalStorageFolder();
    environment.preferences_path = PreferencesPath();
    environment.defaults = defaults_.get();
    AuthObject::GetInstance()->ResetForTesting(environment);
    page_ = std::make_unique<JsTestPage>();
  }
  void TearDown() override {
    page_.reset();
    AuthObject::GetInstance()->ResetForTesting(AuthObject::Environment());
    SecretStore::SetDefault(nullptr);
  }

  std::string LocalStorageFolder() const { return temp_.path() + "/data/ULO/localStorage"; }
  std::string PreferencesPath() const {
    return temp_.path() + "/config/Preferences/com.orv.ulo.desktop.plist";
  }
  std::string Service() const { return AppConfig::GetInstance()->name() + "Auth"; }
  // A blob as save() makes it, from any plaintext.
  std::string BlobOf(const std::string& plaintext) {
    return Base64Encode(ProtectData(store_).Protect(Service(), plaintext));
  }

  std::string Eval(const std::string& script) { return page_->Eval(script); }
  void ExpectCases(const std::vector<ScriptCase>& cases) {
    for (const ScriptCase& c : cases) EXPECT_EQ(Eval(c.script), c.expected) << c.script;
  }
  // The body of the last login sent, or "none".
  std::string LastBody() const {
    return logins_.sent.empty() ? "none" : logins_.sent.back()->request.body;
  }
  void Establish() { Eval("app.auth.setSigningInfo('tok', 'secret', '')"); }

  ScopedTempDir temp_;
  FakeSecretStore store_;
  std::unique_ptr<KeyFileUserDefaults> defaults_;
  FakeWebUrlRequestFactory logins_;
  int64_t now_ = kNow;
  std::unique_ptr<JsTestPage> page_;
};

TEST_F(AuthScriptTest, MembersAndTheirKinds) {
  ExpectCases({
      {"Object.keys(app.auth).join()",
       "\"clientLogin,hostTimeDelta,load,migratorLogin,save,setDevId,setHostTime,"
       "setSigningInfo,signUrl,token\""},
      {"['clientLogin','load','migratorLogin','save','setDevId','setHostTime','setSigningInfo',"
       "'signUrl'].every(function (n) { return typeof app.auth[n] == 'function' })",
       "true"},
      {"app.auth.token", "\"\""},
      {"app.auth.token = 'x'; app.auth.token", "\"\""},
      {"app.auth.hostTimeDelta", "0"},
      {"app.auth.hostTimeDelta = 42; app.auth.hostTimeDelta", "42"},
      {"app.auth.hostTimeDelta = '-7'; app.auth.hostTimeDelta", "-7"},
      {"app.auth.hostTimeDelta = 1.9; app.auth.hostTimeDelta", "1"},
      {"app.auth.save = 1; typeof app.auth.save", "\"function\""},
  });
}

TEST_F(AuthScriptTest, ArgumentErrorsComeInOrder) {
  const char* kCount = "\"invalid argument count\"";
  const char* kType = "\"invalid argument type\"";
  const char* kNotEstablished = "\"No token or secret established\"";
  auto call = [](const std::string& expression) {
    return "try { JSON.stringify(" + expression + ") } catch (e) { e.message }";
  };
  std::vector<ScriptCase> cases = {
      {call("app.auth.clientLogin()"), kCount},
      {call("app.auth.clientLogin('http://h/', {}, function () {}, 1)"), kCount},
      {call("app.auth.clientLogin('http://h/', {}, 1)"), kType},
      {call("app.auth.clientLogin(1, {}, function () {})"), kType},
      {call("app.auth.clientLogin('http://h/', 'x', function () {})"), kType},
      {call("app.auth.load()"), "\"missing data argument\""},
      {call("app.auth.load('a', 'b')"), kCount},
      {call("app.auth.setDevId()"), "\"missing devid argument\""},
      {call("app.auth.setDevId('a', 'b')"), kCount},
      {call("app.auth.setHostTime()"), kCount},
      {call("app.auth.setHostTime(1, 2)"), kCount},
      {call("app.auth.setSigningInfo('a', 'b')"), kCount},
      {call("app.auth.setSigningInfo('a', 'b', 'c', 1, 2)"), kCount},
      {call("app.auth.setSigningInfo('a', 1, 'c')"), kType},
      {call("app.auth.setSigningInfo('a', 'b', 'c', '1')"), kType},
      {call("app.auth.setSigningInfo('a', 'b', 'c', 1.5)"), kType},
      {call("app.auth.signUrl('http://h/')"), kCount},
      {call("app.auth.signUrl('http://h/', 'GET', 'x')"), kType},
      {call("app.auth.signUrl('http://h/', 'GET', {})"), kNotEstablished},
      {call("app.auth.save()"), kNotEstablished},
      {call("app.auth.migratorLogin(1, 2)"), kCount},
      {call("app.auth.migratorLogin(1, 2, 3, 4)"), kCount},
      {call("app.auth.migratorLogin('http://h/', {}, 1)"), kType},
      // The assignment stays when the result is not established.
      {call("app.auth.setSigningInfo('t', '', '')"), kNotEstablished},
      {"app.auth.token", "\"t\""},
  };
  ExpectCases(cases);
  EXPECT_TRUE(logins_.sent.empty());
}

TEST_F(AuthScriptTest, ParametersAreCollectedInTwoKeywordModes) {
  Eval("app.auth.setDevId('dev 1'); app.auth.setSigningInfo('tok', 'm', '', " +
       std::to_string(kNow + 100) + ")");
  struct {
    const char* parameters;
    std::string body;
  } cases[] = {
      {"{a: '{ts}'}", "a=" + std::to_string(kNow + 100)},
      {"{a: '{token}', b: '{devid}', c: 'plain', d: 5}", "a=tok&b=dev%201&c=plain&d=5"},
      {"{a: '{pwd}'}", "a=%7Bpwd%7D"},  // not a keyword in value mode
      {"{n: ['x', 'y'], m: ['{token}']}", "n=x&n=y&m=%7Btoken%7D"},
      {"{'user{devid}': 'x', b: 1}", "user=dev%201&b=1"},
      {"{'p{pwd}': 'x', 't{ts}': 0, n: ['{ts}', 2]}",
       "p=&t=" + std::to_string(kNow + 100) + "&n=%7Bts%7D&n=2"},
      {"{'{token}': 1}", "=tok"},
      {"{'a b': 'c d', e: 'é+/~'}", "a b=c%20d&e=%C3%A9%2B%2F~"},
      {"{}", ""},
  };
  for (const auto& c : cases) {
    Eval(std::string("app.auth.clientLogin('http://h/login', ") + c.parameters +
         ", function () {})");
    EXPECT_EQ(LastBody(), c.body) << c.parameters;
  }
}

TEST_F(AuthScriptTest, UnknownKeywordStopsBeforeAnythingIsSentOrSigned) {
  Establish();
  const std::string kError = "\"Unrecognized keyword 'a{bad}' in argument list.\"";
  ExpectCases({
      {"try { app.auth.clientLogin('http://h/', {b: 1, 'a{bad}': 2}, function () {}); 'sent' }"
       " catch (e) { e.message }",
       kError},
      {"try { app.auth.signUrl('http://h/', 'GET', {'a{bad}': 2}) } catch (e) { e.message }",
       kError},
      {"try { app.auth.signUrl('http://h/', 'PUT', {'a{bad}': 2}) } catch (e) { e.message }",
       kError},
      {"try { app.auth.migratorLogin('http://h/', {'a{pwd': 2}, function () {}) }"
       " catch (e) { e.message }",
       "false"},  // no earlier client: nothing is collected
  });
  EXPECT_TRUE(logins_.sent.empty());
}

TEST_F(AuthScriptTest, SignedUrlsMatchAnIndependentHmac) {
  Eval("app.auth.setSigningInfo('tok', 'the secret', '')");
  const std::string get_signature =
      EscapeUnreserved(GlibHmacBase64("GET&http%3A%2F%2Fh%2Fp&a%3D1%26b%3Dx%2520y", "the secret"));
  const std::string post_signature =
      EscapeUnreserved(GlibHmacBase64("POST&http%3A%2F%2Fh%2Fp&a%3D1%26b%3Dx%2520y", "the secret"));
  const std::string empty_signature =
      EscapeUnreserved(GlibHmacBase64("GET&http%3A%2F%2Fh%2Fp&", "the secret"));
  ExpectCases({
      {"app.auth.signUrl('http://h/p', 'GET', {b: 'x y', a: '1'})",
       "\"http://h/p?a=1&b=x%20y&sig_sha256=" + get_signature + "\""},
      {"JSON.stringify(app.auth.signUrl('http://h/p', 'POST', {b: 'x y', a: 1}))",
       "\"{\\\"url\\\":\\\"http://h/p\\\",\\\"postdata\\\":\\\"a=1&b=x%20y&sig_sha256=" +
           post_signature + "\\\"}\""},
      {"app.auth.signUrl('http://h/p', 'GET', {})",
       "\"http://h/p?sig_sha256=" + empty_signature + "\""},
      {"try { app.auth.signUrl('http://h/p', 'get', {}) } catch (e) { e.message }",
       "\"Unknown URL signing method.\""},
      {"try { app.auth.signUrl('http://h/p', '', {}) } catch (e) { e.message }",
       "\"Unknown URL signing method.\""},
  });
  // With a key, the secret is the Base64 HMAC of the secret text under it.
  Eval("app.auth.setSigningInfo('tok', 'message', 'key')");
  const std::string keyed_secret = GlibHmacBase64("message", "key");
  EXPECT_EQ(keyed_secret.size(), 44u);
  EXPECT_EQ(Eval("app.auth.signUrl('http://h/p', 'GET', {})"),
            "\"http://h/p?sig_sha256=" +
                EscapeUnreserved(GlibHmacBase64("GET&http%3A%2F%2Fh%2Fp&", keyed_secret)) + "\"");
}

TEST_F(AuthScriptTest, HostTimeArithmeticStaysInRange) {
  ExpectCases({
      {"app.auth.setHostTime(" + std::to_string(kNow + 100) + "); app.auth.hostTimeDelta", "100"},
      {"app.auth.setHostTime(0); app.auth.hostTimeDelta", "0"},
      {"app.auth.setSigningInfo('t', 's', '', " + std::to_string(kNow - 1000) +
           "); app.auth.hostTimeDelta",
       "-1000"},
      {"app.auth.setSigningInfo('t', 's', ''); app.auth.hostTimeDelta", "0"},
      {"app.auth.setSigningInfo('t', 's', '', 0); app.auth.hostTimeDelta", "0"},
  });
  // A clock past 2038: the difference is clamped, the time stamp is not wrapped.
  now_ = 3000000000LL;
  EXPECT_EQ(Eval("app.auth.setHostTime(-2147483648); app.auth.hostTimeDelta"), "-2147483648");
  Eval("app.auth.hostTimeDelta = 2147483647");
  Eval("app.auth.clientLogin('http://h/', {t: '{ts}'}, function () {})");
  EXPECT_EQ(LastBody(), "t=5147483647");
}

TEST_F(AuthScriptTest, SavedCredentialsRoundTrip) {
  Eval("app.auth.setSigningInfo('to\"k&en<1>', 'm', '')");
  std::string blob = Eval("app.auth.save()");
  ASSERT_GT(blob.size(), 2u);
  std::string signed_url = Eval("app.auth.signUrl('http://h/', 'GET', {})");
  std::string bytes;
  ASSERT_TRUE(Base64Decode(blob.substr(1, blob.size() - 2), &bytes));
  EXPECT_EQ(ProtectData(store_).Unprotect(Service(), bytes),
            "<a v=\"1\"><d t=\"to&quot;k&amp;en&lt;1&gt;\" s=\"m\"/></a>");
  EXPECT_EQ(Eval("app.auth.save()"), blob);  // the same plaintext gives the same blob

  Eval("app.auth.setSigningInfo('other', 'other', '')");
  ExpectCases({
      {"app.auth.load(" + blob + "); app.auth.token", "\"to\\\"k&en<1>\""},
      {"app.auth.signUrl('http://h/', 'GET', {})", signed_url},
  });
}

// Tokens and secrets of any script string come back exactly: the secret is
// checked through the signature it gives.
TEST_F(AuthScriptTest, AnyStringSurvivesSaveAndLoad) {
  const char* values[] = {
      "'a\\u0000b'",        "'tab\\there'", "'line\\nfeed\\r\\n'", "'\\u0001\\u001f\\u007f'",
      "'x\\uFFFEy\\uFFFF'", "'  spaced  '",
  };
  for (const char* value : values) {
    Eval(std::string("app.auth.setSigningInfo(") + value + ", " + value + ", '')");
    const std::string signed_url = Eval("app.auth.signUrl('http://h/', 'GET', {})");
    const std::string blob = Eval("app.auth.save()");
    Eval("app.auth.setSigningInfo('other', 'other', '')");
    EXPECT_EQ(Eval("app.auth.load(" + blob + "); app.auth.token === " + value), "true") << value;
    EXPECT_EQ(Eval("app.auth.signUrl('http://h/', 'GET', {})"), signed_url) << value;
  }
}

TEST_F(AuthScriptTest, LoadTakesOnlyWhatADocumentHolds) {
  Eval("app.auth.setSigningInfo('old token', 'old secret', '')");
  const std::string old_signed = Eval("app.auth.signUrl('http://h/', 'GET', {})");
  auto load = [this](const std::string& blob) {
    return Eval("try { app.auth.load(" + Quoted(blob) +
                "); app.auth.token } catch (e) { 'throws ' + e.message }");
  };
  EXPECT_EQ(load(BlobOf("<a v=\"1\"><d t=\"only token\"/></a>")), "\"only token\"");
  EXPECT_EQ(Eval("app.auth.signUrl('http://h/', 'GET', {})"), old_signed);
  EXPECT_EQ(load(BlobOf("<x:a xmlns:x=\"urn:x\"><x:d t=\"ns token\" q:s=\"no\" "
                        "xmlns:q=\"urn:q\"/></x:a>")),
            "\"ns token\"");
  EXPECT_EQ(load(BlobOf("<a><b t=\"not d\"/></a>")), "\"ns token\"");
  // A broken document changes nothing, even what it held before the break.
  EXPECT_EQ(load(BlobOf("<a><d t=\"half\" s=\"half\"/><d")), "\"throws Error parsing load data.\"");
  EXPECT_EQ(Eval("app.auth.token"), "\"ns token\"");
  EXPECT_EQ(Eval("app.auth.signUrl('http://h/', 'GET', {})"), old_signed);
  for (const std::string& bad : {std::string("not base64!"), std::string("AAAA"),
                                 Base64Encode("sixteen bytes..."), std::string()}) {
    EXPECT_EQ(load(bad), "\"throws Error decrypting load data.\"") << bad;
  }
  EXPECT_EQ(Eval("app.auth.token"), "\"ns token\"");
}

TEST_F(AuthScriptTest, LoadWithoutCredentialsAndSaveWithoutKeyring) {
  EXPECT_EQ(Eval("try { app.auth.load(" + Quoted(BlobOf("<a/>")) + ") } catch (e) { e.message }"),
            "\"No token or secret established\"");
  EXPECT_EQ(Eval("try { app.auth.load(" + Quoted(BlobOf("<a><d t=\"t\"/></a>")) +
                 ") } catch (e) { e.message + ' ' + app.auth.token }"),
            "\"No token or secret established t\"");
  Establish();
  store_.FailEverything(SecretStore::Status::kUnavailable);
  EXPECT_EQ(Eval("app.auth.save()"), "\"\"");
}

// The earlier client's traces, made the way it left them.
class TakeoverFixture {
 public:
  static void WriteDatabase(const std::string& path, const std::string& user,
                            const std::string& auth) {
    fs::create_directories(fs::path(path).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string json = "{\"userName\":\"" + user + "\",\"auth\":\"" + auth + "\"}";
    std::string sql =
        "CREATE TABLE ItemTable (key TEXT, value TEXT); INSERT INTO ItemTable VALUES "
        "('_ulo_session-on-chat.example-80-auth-current-userData', '" +
        json + "');";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  static void WritePreferences(const std::string& path, const std::string& screen_name) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                           "<dict><key>default_screenname</key><string>"
                        << screen_name << "</string></dict></plist>\n";
  }
};

TEST_F(AuthScriptTest, BothTakeoversHappenOnceEach) {
  const std::string auth = Base64Encode(
      ProtectData(store_).Protect("ULOAuth", "ulo:signingInfo?token=tok%201&sessionKey=key+2"));
  TakeoverFixture::WriteDatabase(LocalStorageFolder() + "/http_chat.example_0.localstorage",
                                 "alice", auth);
  TakeoverFixture::WritePreferences(PreferencesPath(), "bob");
  store_.Put("ULO", "bob", "bob's pw");

  ExpectCases({
      {"JSON.stringify(app.auth.migratorLogin('chat.example'))", "\"[\\\"alice\\\"]\""},
      {"app.auth.token", "\"tok 1\""},
      {"typeof app.auth.save()", "\"string\""},  // established
      {"app.auth.migratorLogin('chat.example')", "\"bob\""},
      {"app.auth.migratorLogin(7)", "\"bob\""},  // not a string: the empty host
      {"app.auth.migratorLogin('http://h/login', {user: 'bob', 'pw{pwd}': 1}, function () {})",
       "\"\""},
  });
  EXPECT_EQ(ReadFileBytes(LocalStorageFolder() + "/http_chat.example_0.migrated"),
            AppConfig::GetInstance()->run_name() + ":8.0.0.6");
  ASSERT_EQ(logins_.sent.size(), 1u);
  EXPECT_EQ(LastBody(), "user=bob&pw=bob%27s%20pw");
  EXPECT_FALSE(defaults_->GetBool("ulo_keychain_migrated"));

  // The password becomes the key of the next signing information, once.
  Eval("app.auth.setSigningInfo('t', 'message', '')");
  EXPECT_TRUE(defaults_->GetBool("ulo_keychain_migrated"));
  EXPECT_EQ(Eval("app.auth.signUrl('http://h/', 'GET', {})"),
            "\"http://h/?sig_sha256=" +
                EscapeUnreserved(GlibHmacBase64("GET&http%3A%2F%2Fh%2F&",
                                                GlibHmacBase64("message", "bob's pw"))) +
                "\"");
  ExpectCases({
      {"app.auth.migratorLogin('chat.example')", "false"},
      {"app.auth.migratorLogin('http://h/', {}, function () {})", "false"},
  });
  EXPECT_EQ(logins_.sent.size(), 1u);
  EXPECT_EQ(store_.SecretOf("ULO", "bob"), "bob's pw");  // the earlier client's item stays
}

TEST_F(AuthScriptTest, KeychainTakeoverWithoutPasswordEndsAtTheLogin) {
  TakeoverFixture::WritePreferences(PreferencesPath(), "carol");
  ExpectCases({
      {"app.auth.migratorLogin()", "\"carol\""},
      {"app.auth.migratorLogin('http://h/', {'p{pwd}': 1}, function () {})", "false"},
      {"app.auth.migratorLogin()", "false"},
  });
  EXPECT_TRUE(defaults_->GetBool("ulo_keychain_migrated"));
  EXPECT_TRUE(logins_.sent.empty());
}

TEST_F(AuthScriptTest, NoEarlierClientMeansFalse) {
  TakeoverFixture::WritePreferences(PreferencesPath() + ".other", "x");
  ExpectCases({
      {"app.auth.migratorLogin()", "false"},
      {"app.auth.migratorLogin('chat.example')", "false"},
      {"app.auth.migratorLogin('http://h/', {}, function () {})", "false"},
  });
}

// Login requests -------------------------------------------------------------------

class LoginScriptTest : public AuthScriptTest {
 protected:
  // Starts a login whose callback stores its arguments in `results[name]`.
  void StartLogin(const std::string& name, const std::string& url = "http://h/login") {
    Eval(
        "globalThis.results = globalThis.results || {};"
        "app.auth.clientLogin(" +
        Quoted(url) + ", {u: 'a'}, function () { results[" + Quoted(name) +
        "] = JSON.stringify(Array.prototype.slice.call(arguments)) + ' ' + arguments.length"
        " + ' ' + (this === undefined || this === globalThis) })");
  }
  std::string Result(const std::string& name) { return Eval("results[" + Quoted(name) + "]"); }
};

TEST_F(LoginScriptTest, RequestIsAFormPost) {
  StartLogin("a", "https://h/login?x=1");
  ASSERT_EQ(logins_.sent.size(), 1u);
  const WebRequest& request = logins_.sent[0]->request;
  EXPECT_EQ(request.url, "https://h/login?x=1");
  EXPECT_EQ(request.method, "POST");
  ASSERT_EQ(request.headers.size(), 1u);
  EXPECT_EQ(request.headers[0].first, "Content-Type");
  EXPECT_EQ(request.headers[0].second, "application/x-www-form-urlencoded");
  EXPECT_EQ(request.body, "u=a");
}

TEST_F(LoginScriptTest, CompletionRules) {
  struct {
    const char* name;
    std::function<void(FakeWebUrlRequestFactory&, size_t)> answer;
    const char* expected;
  } cases[] = {
      {"ok", [](auto& f, size_t i) { f.Answer(i, 200, "OK", "welcome"); },
       "\"[\\\"welcome\\\",null] 2 true\""},
      {"denied", [](auto& f, size_t i) { f.Answer(i, 401, "Unauthorized", "no"); },
       "\"[\\\"no\\\",{\\\"code\\\":401,\\\"domain\\\":\\\"http\\\",\\\"fullDescription\\\":"
       "\\\"Unauthorized\\\",\\\"localizedDescription\\\":\\\"Unauthorized\\\"}] 2 true\""},
      {"no text", [](auto& f, size_t i) { f.Answer(i, 500, "", ""); },
       "\"[\\\"\\\",{\\\"code\\\":500,\\\"domain\\\":\\\"http\\\"}] 2 true\""},
      {"no headers", [](auto& f, size_t i) { f.Finish(i); }, "\"[\\\"\\\",null] 2 true\""},
      {"refused", [](auto& f, size_t i) { f.Fail(i, -102); },
       "\"[null,{\\\"code\\\":-102,\\\"domain\\\":\\\"cef\\\"}] 2 true\""},
      {"aborted", [](auto& f, size_t i) { f.Abort(i); },
       "\"[null,{\\\"code\\\":-3,\\\"domain\\\":\\\"cef\\\"}] 2 true\""},
  };
  for (const auto& c : cases) {
    StartLogin(c.name);
    c.answer(logins_, logins_.sent.size() - 1);
    EXPECT_EQ(Result(c.name), c.expected) << c.name;
  }
}

TEST_F(LoginScriptTest, SeveralLoginsCompleteIndependently) {
  StartLogin("first");
  StartLogin("second");
  logins_.Answer(1, 200, "OK", "2");
  EXPECT_EQ(Result("first"), "undefined");
  logins_.Answer(0, 200, "OK", "1");
  EXPECT_EQ(Result("first"), "\"[\\\"1\\\",null] 2 true\"");
  EXPECT_EQ(Result("second"), "\"[\\\"2\\\",null] 2 true\"");
}

TEST_F(LoginScriptTest, OnlyWebUrlsAreRequested) {
  for (const char* url : {"file:///etc/passwd", "app://notification/content.html", "data:,x",
                          "relative/login", "javascript:1"}) {
    StartLogin(url, url);
    ASSERT_TRUE(PumpHostUntil([&] { return Result(url) != "undefined"; })) << url;
    EXPECT_EQ(Result(url), "\"[null,{\\\"code\\\":-302,\\\"domain\\\":\\\"cef\\\"}] 2 true\"")
        << url;
  }
  EXPECT_TRUE(logins_.sent.empty());
}

TEST_F(LoginScriptTest, AnswerForAContextThatIsGoneIsDropped) {
  StartLogin("gone");
  std::weak_ptr<WebUrlRequestClient> client = logins_.sent[0]->client;
  page_->Navigate(true, "http://www.nimbral.example/app/");
  logins_.Answer(0, 200, "OK", "late");
  EXPECT_EQ(Eval("typeof results"), "\"undefined\"");
  EXPECT_TRUE(client.expired());  // the request and its client are released
}

}  // namespace
}  // namespace nimbral
