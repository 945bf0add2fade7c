#include "api/AppObject.h"

#include <climits>

#include "api/AppMenus.h"
#include "api/AppWindowList.h"
#include "api/BridgeUtil.h"
#include "api/DockTileObject.h"
#include "api/EventObject.h"
#include "api/NetworkServicesInstance.h"
#include "api/NotificationsObject.h"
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

enum AppMember {
  kAddInternalUrl,
  kAppWindows,
  kAutolaunch,
  kBlankWindowUrl,
  kCalc,
  kClientArgs,
  kDockIcon,
  kDockMenu,
  kInfo,
  kLog,
  kMainUrl,
  kMenu,
  kName,
  kRemoveInternalUrl,
  kSetNotificationOptions,
  kTerminate,
  kValidityId,
};

const MemberEntry kAppMembers[] = {
    {"addInternalUrl", kMemberFunction},
    {"appWindows", kMemberReadOnlyProperty},
    {"autolaunch", kMemberReadWriteProperty},
    {"blankWindowUrl", kMemberReadWriteProperty},
    {"calc", kMemberFunction},
    {"clientArgs", kMemberReadOnlyProperty},
    {"dockIcon", kMemberReadOnlyProperty},
    {"dockMenu", kMemberReadOnlyProperty},
    {"info", kMemberReadOnlyProperty},
    {"log", kMemberFunction},
    {"mainUrl", kMemberReadOnlyProperty},
    {"menu", kMemberReadWriteProperty},
    {"name", kMemberReadOnlyProperty},
    {"removeInternalUrl", kMemberFunction},
    {"setNotificationOptions", kMemberFunction},
    {"terminate", kMemberFunction},
    {"validityId", kMemberReadOnlyProperty},
};
const int kAppMemberCount = sizeof(kAppMembers) / sizeof(kAppMembers[0]);
static_assert(sizeof(kAppMembers) / sizeof(kAppMembers[0]) == 17, "the app table has 17 rows");

enum InfoMember { kInfoName, kInfoUpdate, kInfoVersion };
const MemberEntry kInfoMembers[] = {
    {"name", kMemberReadOnlyProperty},
    {"update", kMemberReadOnlyProperty},
    {"version", kMemberReadOnlyProperty},
};

enum UpdateMember { kUpdateInstall, kUpdateVersion };
const MemberEntry kUpdateMembers[] = {
    {"install", kMemberFunction},
    {"version", kMemberReadOnlyProperty},
};

const char* const kInfoName_ = kProductName;
const char* const kInfoVersion_ = kProductVersion;

bool IsSingleString(const CefV8ValueList& arguments) {
  return arguments.size() == 1 && arguments[0]->IsString();
}

// Integer division truncated toward zero; the two undefined cases raise.
void Calc(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval, CefString& exception) {
  if (arguments.size() != 2) return SetException(exception, kInvalidArgumentCount);
  if (!arguments[0]->IsInt() || !arguments[1]->IsInt()) {
    return SetException(exception, kInvalidArgumentType);
  }
  int32_t a = arguments[0]->GetIntValue();
  int32_t b = arguments[1]->GetIntValue();
  if (b == 0) return SetException(exception, "division by zero");
  if (a == INT_MIN && b == -1) return SetException(exception, "integer overflow");
  retval = CefV8Value::CreateInt(a / b);
}

// The update object: one handler and accessor for the process.
class UpdateObject : public CefV8Handler, public CefV8Accessor {
 public:
  static CefRefPtr<CefV8Value> Create() {
    static std::shared_ptr<UpdateObject> instance = std::make_shared<UpdateObject>();
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(instance);
    AddMembers(object, kUpdateMembers, 2, instance);
    return object;
  }

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    if (FindMember(kUpdateMembers, 2, ToUtf8(name).c_str()) != kUpdateInstall) return false;
    const AvailableUpdate& update = GetAvailableUpdate();
    if (update.version.empty()) {
      SetException(exception, "No update available");
      return true;
    }
    // Nothing is installed in place: the new version's page opens in the
    // web browser, where the person downloads it.
    std::string page = update.page_url;
    PostTask(ThreadId::kFile, [page]() { ExternalBrowser::Default().OpenUrl(page); });
    return true;
  }

  bool Get(const CefString& name, const CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value>& retval,
           CefString& exception) override {
    if (FindMember(kUpdateMembers, 2, ToUtf8(name).c_str()) != kUpdateVersion) return false;
    const AvailableUpdate& update = GetAvailableUpdate();
    retval = update.version.empty() ? CefV8Value::CreateUndefined()
                                    : CefV8Value::CreateString(MakeString(update.version));
    return true;
  }

  bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
           const CefRefPtr<CefV8Value> value, CefString& exception) override {
    return false;
  }
};

// The info object's accessor, one for the process.
class InfoAccessor : public CefV8Accessor {
 public:
  bool Get(const CefString& name, const CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value>& retval,
           CefString& exception) override {
    switch (FindMember(kInfoMembers, 3, ToUtf8(name).c_str())) {
      case kInfoName:
        retval = CefV8Value::CreateString(MakeString(kInfoName_));
        return true;
      case kInfoUpdate:
        retval = UpdateObject::Create();
        return true;
      case kInfoVersion:
        retval = CefV8Value::CreateString(MakeString(kInfoVersion_));
        return true;
      default:
        return false;
    }
  }

  bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
           const CefRefPtr<CefV8Value> value, CefString& exception) override {
    return false;
  }
};

}  // namespace

CefRefPtr<CefV8Value> CreateInfoObject() {
  static std::shared_ptr<InfoAccessor> accessor = std::make_shared<InfoAccessor>();
  CefRefPtr<CefV8Value> info = CefV8Value::CreateObject(accessor);
  AddMembers(info, kInfoMembers, 3, nullptr);
  return info;
}

class AppObjectImpl::Handler : public CefV8Handler {
 public:
  explicit Handler(AppObjectImpl* app) : app_(app) {}

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    std::string member = ToUtf8(name);
    int index = FindMember(kAppMembers, kAppMemberCount, member.c_str());
    if (index < 0 || kAppMembers[index].kind != kMemberFunction) return false;
    if (index != kLog) {
      NIMBRAL_TRACE(kTraceApp) << "AppObject:TheV8Handler::Execute \"" << member << "\"";
    }
    switch (index) {
      case kAddInternalUrl:
        if (IsSingleString(arguments)) {
          PageTrust::GetInstance()->LearnUrl(ToUtf8(arguments[0]->GetStringValue()));
        }
        return true;
      case kRemoveInternalUrl:
        if (IsSingleString(arguments)) {
          PageTrust::GetInstance()->ForgetUrl(ToUtf8(arguments[0]->GetStringValue()));
        }
        return true;
      case kCalc:
        Calc(arguments, retval, exception);
        return true;
      case kLog:
        if (IsSingleString(arguments)) {
          NIMBRAL_TRACE(kTraceApp) << "CLIENT: " << ToUtf8(arguments[0]->GetStringValue());
        }
        return true;
      case kTerminate:
        retval = CefV8Value::CreateInt(app_->Terminate());
        return true;
      case kSetNotificationOptions:
        SetNotificationOptions(arguments, exception);
        return true;
      default:
        return false;
    }
  }

 private:
  AppObjectImpl* app_;
};

class AppObjectImpl::Accessor : public CefV8Accessor {
 public:
  explicit Accessor(AppObjectImpl* app) : app_(app) {}

  bool Get(const CefString& name, const CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value>& retval,
           CefString& exception) override {
    const AppConfig* config = AppConfig::GetInstance();
    switch (FindMember(kAppMembers, kAppMemberCount, ToUtf8(name).c_str())) {
      case kAppWindows:
        retval = AppWindowList::GetInstance()->CreateScriptArray();
        return true;
      case kBlankWindowUrl:
        retval = CefV8Value::CreateString(PageTrust::GetInstance()->blank_window_url());
        return true;
      case kClientArgs:
        retval = CefV8Value::CreateString(
            MakeString(CommandLine::ForCurrentProcess().GetSwitchValue("clientArgs")));
        return true;
      case kAutolaunch:
        retval =
            CefV8Value::CreateBool(AutostartEntry::ForCurrentProcess(config->name()).IsEnabled());
        return true;
      case kDockIcon:
        retval = DockTileObject::GetInstance()->CreateScriptValue();
        return true;
      case kDockMenu:
        retval = AppDockMenuObject()->CreateScriptValue();
        return true;
      case kMenu:
        retval = AppMainMenuObject()->CreateScriptValue();
        return true;
      case kInfo:
        retval = CreateInfoObject();
        return true;
      case kMainUrl:
        retval = CefV8Value::CreateString(MakeString(config->main_url()));
        return true;
      case kName:
        retval = CefV8Value::CreateString(MakeString(config->name()));
        return true;
      case kValidityId:
        retval = config->validity_id().empty()
                     ? CefV8Value::CreateNull()
                     : CefV8Value::CreateString(MakeString(config->validity_id()));
        return true;
      default:
        return false;  // windows, menus, dock and login items: served by their own objects later
    }
  }

  bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
           const CefRefPtr<CefV8Value> value, CefString& exception) override {
    switch (FindMember(kAppMembers, kAppMemberCount, ToUtf8(name).c_str())) {
      case kBlankWindowUrl:
        PageTrust::GetInstance()->set_blank_window_url(value->IsString() ? value->GetStringValue()
                                                                         : CefString());
        return true;
      case kMenu:
        return AppMainMenuObject()->Assign(value, &exception);
      case kAutolaunch:
        if (!AutostartEntry::ForCurrentProcess(AppConfig::GetInstance()->name())
                 .SetEnabled(value->GetBoolValue())) {
          NIMBRAL_TRACE(kTraceApp) << "AppObject: cannot change the autostart entry";
        }
        return true;
      default:
        return false;
    }
  }

 private:
  AppObjectImpl* app_;
};

AppObjectImpl* AppObjectImpl::GetInstance() {
  static AppObjectImpl* instance = new AppObjectImpl();  // kept until exit
  return instance;
}

AppObjectImpl::AppObjectImpl()
    : handler_(std::make_shared<Handler>(this)), accessor_(std::make_shared<Accessor>(this)) {}

CefRefPtr<CefV8Value> AppObjectImpl::CreateScriptObject() {
  CefRefPtr<CefV8Value> app = CefV8Value::CreateObject(accessor_);
  AddMembers(app, kAppMembers, kAppMemberCount, handler_);
  return app;
}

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
