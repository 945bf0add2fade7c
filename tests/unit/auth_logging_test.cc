// Diagnostic lines of app.auth name URLs and parameter names, never
// credentials, signatures or request bodies.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/AuthObject.h"
#include "api/BridgeUtil.h"
#include "core/Base64.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "engine/WebUrlRequest.h"
#include "tests/fakes/FakeSecretStore.h"
#include "tests/fakes/FakeWebUrlRequest.h"
#include "tests/fakes/scoped_process_state.h"

namespace nimbral {
namespace {

using testing_support::ScopedLogCapture;

// The calling thread is the UI thread; posted tasks run at once.
class InlineUiThread : public TaskRunner {
 public:
  InlineUiThread() { SetTaskRunner(ThreadId::kUI, this); }
  ~InlineUiThread() override { SetTaskRunner(ThreadId::kUI, nullptr); }
  bool PostTask(Task task) override {
    task();
    return true;
  }
  bool PostDelayedTask(Task task, int64_t) override { return PostTask(std::move(task)); }
  bool RunsTasksOnCurrentThread() const override { return true; }
};

class FakeHandler : public CefV8Handler {
 public:
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
               CefRefPtr<CefV8Value>&, CefString&) override {
    return true;
  }
};

// Calls a member of app.auth as the bridge would.
CefRefPtr<CefV8Value> Call(CefRefPtr<CefV8Value> auth, const char* name,
                           const CefV8ValueList& arguments, std::string* exception = nullptr) {
  CefRefPtr<CefV8Value> retval;
  CefString thrown;
  auth->GetValue(name)->GetFunctionHandler()->Execute(name, auth, arguments, retval, thrown);
  if (exception) *exception = ToUtf8(thrown);
  return retval;
}

CefRefPtr<CefV8Value> Text(const std::string& text) {
  return CefV8Value::CreateString(MakeString(text));
}

TEST(AuthLoggingTest, NoSecretReachesTheLog) {
  ScopedEnv keys(kTraceKeysVariable, "-app-");
  ScopedLogCapture log;
  InlineUiThread ui_thread;
  FakeSecretStore store;
  SecretStore::SetDefault(&store);
  FakeWebUrlRequestFactory logins;
  AuthObject::GetInstance()->ResetForTesting(AuthObject::Environment());
  CefRefPtr<CefV8Value> auth = AuthObject::GetInstance()->CreateScriptObject();

  Call(auth, "setSigningInfo", {Text("TOKENVALUE"), Text("SECRETTEXT"), Text("KEYVALUE")});
  CefRefPtr<CefV8Value> parameters = CefV8Value::CreateObject(nullptr);
  parameters->SetValue("user", Text("PARAMVALUE"), V8_PROPERTY_ATTRIBUTE_NONE);
  parameters->SetValue("t{token}", Text("x"), V8_PROPERTY_ATTRIBUTE_NONE);
  std::string get =
      ToUtf8(Call(auth, "signUrl", {Text("http://h/p?q=QUERYVALUE"), Text("GET"), parameters})
                 ->GetStringValue());
  std::string post = ToUtf8(Call(auth, "signUrl", {Text("http://h/p"), Text("POST"), parameters})
                                ->GetValue("postdata")
                                ->GetStringValue());
  std::string blob = ToUtf8(Call(auth, "save", {})->GetStringValue());
  Call(auth, "load", {Text(blob)});
  Call(auth, "clientLogin",
       {Text("http://USERNAME:PASSWORD@h/login?q=QUERYVALUE"), parameters,
        CefV8Value::CreateFunction("cb", std::make_shared<FakeHandler>())});
  ASSERT_EQ(logins.sent.size(), 1u);
  logins.Answer(0, 200, "OK", "BODYVALUE");

  const std::string signature = get.substr(get.find("sig_sha256=") + 11);
  std::vector<std::string> secrets = {"TOKENVALUE", "SECRETTEXT", "KEYVALUE", "PARAMVALUE",
                                      "QUERYVALUE", "USERNAME",   "PASSWORD", "BODYVALUE",
                                      signature,    post,         blob};
  bool saw_names = false;
  for (const std::string& line : log.lines()) {
    for (const std::string& secret : secrets) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    if (line.find("UrlSigner::Add user=") != std::string::npos) saw_names = true;
  }
  EXPECT_TRUE(saw_names);  // the lines are there, only without values
  SecretStore::SetDefault(nullptr);
}

}  // namespace
}  // namespace nimbral
