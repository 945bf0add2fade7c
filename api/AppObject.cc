#include "api/AppObject.h"

#include <climits>
#include <cstring>

#include "api/AppMenus.h"
#include "api/AppWindowList.h"
#include "api/DockTileObject.h"
#include "api/EventObject.h"
#include "api/NetworkServicesInstance.h"
#include "api/NotificationsObject.h"
#include "api/ScriptBinding.h"
#include "core/AppConfig.h"
#include "core/AutostartEntry.h"
#include "core/AvailableUpdate.h"
#include "core/CommandLine.h"
#include "core/NimbralSwitches.h"
#include "core/ProductInfo.h"
#include "engine/Tasks.h"
#include "platform/ExternalBrowser.h"
#include "trust/PageTrust.h"

namespace nimbral {

const char* const kHostVersion = kProductVersion;

namespace {

const char* const kInfoName_ = kProductName;
const char* const kInfoVersion_ = kProductVersion;

bool IsSingleString(const ScriptCall& call) { return call.size() == 1 && call[0]->IsString(); }

// Integer division truncated toward zero; the two undefined cases raise.
void Calc(AppObjectImpl&, ScriptCall& call) {
  int32_t a = call.Int(0);
  int32_t b = call.Int(1);
  if (b == 0) return call.Throw("division by zero");
  if (a == INT_MIN && b == -1) return call.Throw("integer overflow");
  call.Return(CefV8Value::CreateInt(a / b));
}

// Nothing is installed in place: the new version's page opens in the web
// browser, where the person downloads it.
void InstallUpdate(NoState&, ScriptCall& call) {
  const AvailableUpdate& update = GetAvailableUpdate();
  if (update.version.empty()) return call.Throw("No update available");
  std::string page = update.page_url;
  PostTask(ThreadId::kFile, [page]() { ExternalBrowser::Default().OpenUrl(page); });
}

CefRefPtr<CefV8Value> UpdateVersion(NoState&) {
  const AvailableUpdate& update = GetAvailableUpdate();
  return update.version.empty() ? CefV8Value::CreateUndefined()
                                : CefV8Value::CreateString(MakeString(update.version));
}

constexpr ScriptMember<NoState> kUpdateMembers[] = {
    ScriptMember<NoState>::Function("install", &InstallUpdate),
    ScriptMember<NoState>::ReadOnly("version", &UpdateVersion),
};
static_assert(IsSortedTable(kUpdateMembers), "sorted by name");

// The update object: one binder for the process.
CefRefPtr<CefV8Value> CreateUpdateObject() {
  static auto binder = MakeScriptBinder(kUpdateMembers, NoState::Instance());
  return binder->CreateObject();
}

constexpr ScriptMember<NoState> kInfoMembers[] = {
    ScriptMember<NoState>::ReadOnly(
        "name", [](NoState&) { return CefV8Value::CreateString(MakeString(kInfoName_)); }),
    ScriptMember<NoState>::ReadOnly("update", [](NoState&) { return CreateUpdateObject(); }),
    ScriptMember<NoState>::ReadOnly(
        "version", [](NoState&) { return CefV8Value::CreateString(MakeString(kInfoVersion_)); }),
};
static_assert(IsSortedTable(kInfoMembers), "sorted by name");

}  // namespace

CefRefPtr<CefV8Value> CreateInfoObject() {
  static auto binder = MakeScriptBinder(kInfoMembers, NoState::Instance());
  return binder->CreateObject();
}

struct AppObjectImpl::Members {
  using M = ScriptMember<AppObjectImpl>;
  static CefRefPtr<CefV8Value> Text(const std::string& text) {
    return CefV8Value::CreateString(MakeString(text));
  }
  static const AppConfig& Config() { return *AppConfig::GetInstance(); }

  static constexpr M kTable[] = {
      M::Function("addInternalUrl",
                  [](AppObjectImpl& app, ScriptCall& call) {
                    if (IsSingleString(call)) PageTrust::GetInstance()->LearnUrl(call.Text(0));
                  }),
      M::ReadOnly("appWindows",
                  [](AppObjectImpl&) { return AppWindowList::GetInstance()->CreateScriptArray(); }),
      M::ReadWrite(
          "autolaunch",
          [](AppObjectImpl&) {
            return CefV8Value::CreateBool(
                AutostartEntry::ForCurrentProcess(Config().name()).IsEnabled());
          },
          [](AppObjectImpl&, const CefRefPtr<CefV8Value>& value) {
            if (!AutostartEntry::ForCurrentProcess(Config().name())
                     .SetEnabled(value->GetBoolValue())) {
              NIMBRAL_TRACE(kTraceApp) << "AppObject: cannot change the autostart entry";
            }
          }),
      M::ReadWrite(
          "blankWindowUrl",
          [](AppObjectImpl&) {
            return CefV8Value::CreateString(PageTrust::GetInstance()->blank_window_url());
          },
          [](AppObjectImpl&, const CefRefPtr<CefV8Value>& value) {
            PageTrust::GetInstance()->set_blank_window_url(
                value->IsString() ? value->GetStringValue().ToString16() : std::u16string());
          }),
      M::Function("calc", Exactly(ArgType::kInt, ArgType::kInt), &Calc),
      M::ReadOnly("clientArgs",
                  [](AppObjectImpl&) {
                    return Text(CommandLine::ForCurrentProcess().GetSwitchValue("clientArgs"));
                  }),
      M::ReadOnly(
          "dockIcon",
          [](AppObjectImpl&) { return DockTileObject::GetInstance()->CreateScriptValue(); }),
      M::ReadOnly("dockMenu",
                  [](AppObjectImpl&) { return AppDockMenuObject()->CreateScriptValue(); }),
      M::ReadOnly("info", [](AppObjectImpl&) { return CreateInfoObject(); }),
      M::Function("log",
                  [](AppObjectImpl&, ScriptCall& call) {
                    if (IsSingleString(call)) {
                      NIMBRAL_TRACE(kTraceApp) << "CLIENT: " << call.Text(0);
                    }
                  }),
      M::ReadOnly("mainUrl", [](AppObjectImpl&) { return Text(Config().main_url()); }),
      M::ReadWriteChecked(
          "menu", [](AppObjectImpl&) { return AppMainMenuObject()->CreateScriptValue(); },
          [](AppObjectImpl&, const CefRefPtr<CefV8Value>& value, CefString& exception) {
            return AppMainMenuObject()->Assign(value, &exception);
          }),
      M::ReadOnly("name", [](AppObjectImpl&) { return Text(Config().name()); }),
      M::Function("removeInternalUrl",
                  [](AppObjectImpl& app, ScriptCall& call) {
                    if (IsSingleString(call)) PageTrust::GetInstance()->ForgetUrl(call.Text(0));
                  }),
      M::Function("setNotificationOptions", Exactly(ArgType::kObject),
                  [](AppObjectImpl&, ScriptCall& call) { SetNotificationOptions(call[0]); }),
      M::Function("terminate",
                  [](AppObjectImpl& app, ScriptCall& call) {
                    call.Return(CefV8Value::CreateInt(app.Terminate()));
                  }),
      M::ReadOnly("validityId",
                  [](AppObjectImpl&) {
                    return Config().validity_id().empty() ? CefV8Value::CreateNull()
                                                          : Text(Config().validity_id());
                  }),
  };
  static_assert(IsSortedTable(kTable), "sorted by name");
};

// Every function but `log` is traced by name before it runs.
class AppObjectImpl::Binder : public ScriptBinder<AppObjectImpl> {
 public:
  explicit Binder(AppObjectImpl* app) : ScriptBinder(Members::kTable, app) {}

 protected:
  bool Call(const Member& member, ScriptCall& call) override {
    if (std::strcmp(member.name, "log") != 0) {
      NIMBRAL_TRACE(kTraceApp) << "AppObject:TheV8Handler::Execute \"" << member.name << "\"";
    }
    return ScriptBinder::Call(member, call);
  }
};

AppObjectImpl* AppObjectImpl::GetInstance() {
  static AppObjectImpl* instance = new AppObjectImpl();  // kept until exit
  return instance;
}

AppObjectImpl::AppObjectImpl() : binder_(std::make_shared<Binder>(this)) {}

CefRefPtr<CefV8Value> AppObjectImpl::CreateScriptObject() { return binder_->CreateObject(); }

void AppObjectImpl::QuitApp() {
  NIMBRAL_TRACE(kTraceApp) << "AppObjectImpl::QuitApp";
  if (is_exiting_ || !delegate_) return;
  delegate_->DeliverQuitCommand();
}

int32_t AppObjectImpl::Terminate() {
  NIMBRAL_TRACE(kTraceApp) << "AppObjectImpl::Terminate "
                           << "is_exiting_ == " << (is_exiting_ ? "true" : "false");
  if (is_exiting_) return 0;
  if (asking_pages_) {
    // Asked again from inside a listener: the pages already have the request
    // and their answer decides it. Firing again would nest the question
    // inside itself, once per listener and level. The answer is "pending":
    // not a veto when it becomes a listener's result, and not "go on" for a
    // native caller, which then waits for the outer request.
    NIMBRAL_TRACE(kTraceApp) << " the pages are being asked already";
    return kEventDeferred;
  }
  const uint64_t cut_short = ScopedCallLevel::depth_refusal_count();
  asking_pages_ = true;
  int32_t result = FireEvent("app.terminate");
  asking_pages_ = false;
  if (result & kEventHandled) return result;
  if (ScopedCallLevel::depth_refusal_count() != cut_short) {
    // A listener re-entered the host until a call was refused at the nesting
    // limit: the answers of its levels were lost, not given as consent. The
    // request stays with the page, as a veto would.
    NIMBRAL_TRACE(kTraceApp) << " a listener's answer was cut short at the nesting limit";
    return kEventHandled;
  }
  NIMBRAL_TRACE(kTraceApp) << " exiting";
  is_exiting_ = true;
  PostTask(ThreadId::kUI, [this]() { CloseAllWindows(); });
  return 1;
}

void AppObjectImpl::CloseAllWindows() {
  NIMBRAL_TRACE(kTraceApp) << "AppObject::CloseAllWindows()";
  if (!delegate_) return;
  delegate_->CloseAllWindows();
  if (NetworkServices* network = GetNetworkServicesIfCreated()) network->StopListening();
  AppTerminationDelegate* delegate = delegate_;
  PostTask(ThreadId::kUI, [delegate]() { delegate->ReadyToTerminate(); });
}

void AppObjectImpl::ResetForTesting() {
  is_exiting_ = false;
  asking_pages_ = false;
  PageTrust::GetInstance()->ResetForTesting();
}

}  // namespace nimbral
