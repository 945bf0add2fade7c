#include "api/SystemObject.h"

#include <string>
#include <vector>

#include "api/BridgeUtil.h"
#include "api/EventObject.h"
#include "api/SystemEvents.h"
#include "core/HotKeyService.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "core/UrlScheme.h"
#include "engine/Tasks.h"
#include "platform/ExternalBrowser.h"
#include "platform/Screens.h"

namespace nimbral {
namespace {

enum SystemMember {
  kDisplays,
  kIdleTimeoutSeconds,
  kOpenExternal,
  kOpenSounds,
  kReadyToSleep,
  kRegisterHotKey,
  kRegisterProtocol,
  kSettings,
  kTrackInfo,
  kUnregisterHotKey,
  kUnregisterProtocol,
  kSystemMemberCount
};

const MemberEntry kSystemMembers[] = {
    {"displays", kMemberReadOnlyProperty},   {"idleTimeoutSeconds", kMemberReadWriteProperty},
    {"openExternal", kMemberFunction},       {"openSounds", kMemberFunction},
    {"readyToSleep", kMemberFunction},       {"registerHotKey", kMemberFunction},
    {"registerProtocol", kMemberFunction},   {"settings", kMemberReadOnlyProperty},
    {"trackInfo", kMemberReadOnlyProperty},  {"unregisterHotKey", kMemberFunction},
    {"unregisterProtocol", kMemberFunction},
};
static_assert(sizeof kSystemMembers / sizeof kSystemMembers[0] == kSystemMemberCount,
              "one row per member");

const char kDisplaysEvent[] = "system.displays";

// Every argument present and a string.
bool AllStrings(const CefV8ValueList& arguments) {
  for (const auto& argument : arguments) {
    if (!argument->IsString()) return false;
  }
  return true;
}

void SetReadOnly(CefRefPtr<CefV8Value> object, const char* key, CefRefPtr<CefV8Value> value) {
  object->SetValue(key, value, V8_PROPERTY_ATTRIBUTE_READONLY);
}

CefRefPtr<CefV8Value> DisplayDescriptor(const std::vector<Screen>& screens, size_t index) {
  const Screen& screen = screens[index];
  CefRefPtr<CefV8Value> descriptor = CefV8Value::CreateObject(nullptr);
  SetReadOnly(descriptor, "id", CefV8Value::CreateInt(screen.id));
  SetReadOnly(descriptor, "isMain", CefV8Value::CreateBool(index == 0));
  SetReadOnly(descriptor, "width", CefV8Value::CreateInt(static_cast<int32_t>(screen.frame.width)));
  SetReadOnly(descriptor, "height",
              CefV8Value::CreateInt(static_cast<int32_t>(screen.frame.height)));
  SetReadOnly(descriptor, "x", CefV8Value::CreateInt(static_cast<int32_t>(screen.frame.x)));
  SetReadOnly(descriptor, "y",
              CefV8Value::CreateInt(static_cast<int32_t>(WebTopOfScreen(screens, screen))));
  return descriptor;
}

}  // namespace

// Serves every installation of app.system; the state is the object's.
class SystemObject::Handler : public CefV8Handler, public CefV8Accessor {
 public:
  explicit Handler(SystemObject* system) : system_(system) {}

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    switch (FindMember(kSystemMembers, kSystemMemberCount, ToUtf8(name).c_str())) {
      case kOpenExternal:
        // Never raises: anything but one string is ignored.
        if (arguments.size() == 1 && arguments[0]->IsString()) {
          OpenExternalUrl(ToUtf8(arguments[0]->GetStringValue()));
        }
        return true;
      case kOpenSounds:
        return true;  // nothing to open on this platform
      case kReadyToSleep:
        PDSystemListener::GetInstance()->ReadyToSleep();
        return true;
      case kRegisterHotKey:
        RegisterHotKey(arguments, exception);
        return true;
      case kRegisterProtocol:
        // Accepted and ignored: the program's own scheme is registered at start.
        if (arguments.empty() || arguments.size() > 2) {
          SetException(exception, kInvalidArgumentCount);
        } else if (!AllStrings(arguments)) {
          SetException(exception, kInvalidArgumentType);
        }
        return true;
      case kUnregisterHotKey:
        UnregisterHotKey(arguments, exception);
        return true;
      case kUnregisterProtocol:
        if (arguments.size() != 1) {
          SetException(exception, kInvalidArgumentCount);
        } else if (!arguments[0]->IsString()) {
          SetException(exception, kInvalidArgumentType);
        }
        return true;
      default:
        return false;
    }
  }

  bool Get(const CefString& name, const CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value>& retval,
           CefString& exception) override {
    switch (FindMember(kSystemMembers, kSystemMemberCount, ToUtf8(name).c_str())) {
      case kDisplays:
        retval = CreateDisplayDescriptors();
        return true;
      case kIdleTimeoutSeconds:
        retval = CefV8Value::CreateInt(system_->idle_timeout_seconds());
        return true;
      case kSettings:
      case kTrackInfo:
        retval = CefV8Value::CreateNull();
        return true;
      default:
        return false;
    }
  }

  bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
           const CefRefPtr<CefV8Value> value, CefString& exception) override {
    if (FindMember(kSystemMembers, kSystemMemberCount, ToUtf8(name).c_str()) !=
        kIdleTimeoutSeconds) {
      return false;
    }
    system_->set_idle_timeout_seconds(value->GetIntValue());
    return true;
  }

 private:
  static void RegisterHotKey(const CefV8ValueList& arguments, CefString& exception) {
    if (arguments.size() != 2) return SetException(exception, kInvalidArgumentCount);
    if (!arguments[0]->IsInt() || !arguments[1]->IsString()) {
      return SetException(exception, kInvalidArgumentType);
    }
    // The outcome is not reported to the page.
    if (HotKeyService* service = GetHotKeyService()) {
      service->RegisterHotKey(arguments[0]->GetIntValue(), ToUtf8(arguments[1]->GetStringValue()));
    }
  }

  static void UnregisterHotKey(const CefV8ValueList& arguments, CefString& exception) {
    if (arguments.size() != 1) return SetException(exception, kInvalidArgumentCount);
    if (!arguments[0]->IsInt()) return SetException(exception, kInvalidArgumentType);
    const int32_t tag = arguments[0]->GetIntValue();
    if (tag == 0) return;
    if (HotKeyService* service = GetHotKeyService()) service->UnregisterHotKey(tag);
  }

  SystemObject* system_;
};

SystemObject* SystemObject::GetInstance() {
  static SystemObject* instance = new SystemObject();  // kept until exit
  return instance;
}

SystemObject::SystemObject() : handler_(std::make_shared<Handler>(this)) {}

CefRefPtr<CefV8Value> SystemObject::CreateScriptObject() {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(handler_);
  AddMembers(object, kSystemMembers, kSystemMemberCount, handler_);
  return object;
}

void SystemObject::WatchDisplays() {
  if (display_watch_token_) return;
  display_watch_token_ = Screens::Default().AddChangeObserver([]() { FireEvent(kDisplaysEvent); });
}

CefRefPtr<CefV8Value> CreateDisplayDescriptors() {
  const std::vector<Screen> screens = Screens::Default().List();
  CefRefPtr<CefV8Value> list = CefV8Value::CreateArray();
  for (size_t i = 0; i < screens.size(); ++i) {
    list->SetValue(static_cast<int>(i), DisplayDescriptor(screens, i));
  }
  return list;
}

void OpenExternalUrl(const std::string& url) {
  if (!IsUrlForDesktop(url)) {
    // A page decides the text: the line shows only its beginning.
    const size_t kShown = 200;
    const std::string shown = UrlForLog(url);
    NIMBRAL_TRACE(kTraceApp) << "SystemObject::openExternal dropped a URL that is not a web or "
                                "mail link: "
                             << shown.substr(0, kShown) << (shown.size() > kShown ? "..." : "");
    return;
  }
  NIMBRAL_TRACE(kTraceApp) << "SystemObject::openExternal " << UrlForLog(url);
  // The task owns its copy of the URL.
  PostTask(ThreadId::kFile, [url]() { ExternalBrowser::Default().OpenUrl(url); });
}

}  // namespace nimbral
