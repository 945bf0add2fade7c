#include "api/SystemObject.h"

#include <string>
#include <vector>

#include "api/EventObject.h"
#include "api/ScriptBinding.h"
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

const char kDisplaysEvent[] = "system.displays";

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

using SystemMember = ScriptMember<SystemObject>;

CefRefPtr<CefV8Value> Null(SystemObject&) { return CefV8Value::CreateNull(); }
void Nothing(SystemObject&, ScriptCall&) {}

void RegisterHotKey(SystemObject&, ScriptCall& call) {
  // The outcome is not reported to the page.
  if (HotKeyService* service = GetHotKeyService())
    service->RegisterHotKey(call.Int(0), call.Text(1));
}

void UnregisterHotKey(SystemObject&, ScriptCall& call) {
  const int32_t tag = call.Int(0);
  if (tag == 0) return;
  if (HotKeyService* service = GetHotKeyService()) service->UnregisterHotKey(tag);
}

constexpr SystemMember kSystemMembers[] = {
    SystemMember::ReadOnly("displays", [](SystemObject&) { return CreateDisplayDescriptors(); }),
    SystemMember::ReadWrite(
        "idleTimeoutSeconds",
        [](SystemObject& system) { return CefV8Value::CreateInt(system.idle_timeout_seconds()); },
        [](SystemObject& system, const CefRefPtr<CefV8Value>& value) {
          system.set_idle_timeout_seconds(value->GetIntValue());
        }),
    // Never raises: anything but one string is ignored.
    SystemMember::Function("openExternal",
                           [](SystemObject&, ScriptCall& call) {
                             if (call.size() == 1 && call[0]->IsString()) {
                               OpenExternalUrl(call.Text(0));
                             }
                           }),
    SystemMember::Function("openSounds", &Nothing),  // nothing to open on this platform
    SystemMember::Function(
        "readyToSleep",
        [](SystemObject&, ScriptCall&) { PDSystemListener::GetInstance()->ReadyToSleep(); }),
    SystemMember::Function("registerHotKey", Exactly(ArgType::kInt, ArgType::kString),
                           &RegisterHotKey),
    // Accepted and ignored: the program's own scheme is registered at start.
    SystemMember::Function("registerProtocol", Between(1, 2, ArgType::kString, ArgType::kString),
                           &Nothing),
    SystemMember::ReadOnly("settings", &Null),
    SystemMember::ReadOnly("trackInfo", &Null),
    SystemMember::Function("unregisterHotKey", Exactly(ArgType::kInt), &UnregisterHotKey),
    SystemMember::Function("unregisterProtocol", Exactly(ArgType::kString), &Nothing),
};
static_assert(IsSortedTable(kSystemMembers), "sorted by name");

}  // namespace

SystemObject* SystemObject::GetInstance() {
  static SystemObject* instance = new SystemObject();  // kept until exit
  return instance;
}

SystemObject::SystemObject() : binder_(MakeScriptBinder(kSystemMembers, this)) {}

CefRefPtr<CefV8Value> SystemObject::CreateScriptObject() { return binder_->CreateObject(); }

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
