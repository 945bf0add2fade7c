#include "api/ToastWindowObject.h"

#include "api/NotificationRegistry.h"
#include "api/ScriptBinding.h"
#include "core/NimbralSwitches.h"
#include "core/ToasterController.h"

namespace nimbral {
namespace {

using ToastMember = ScriptMember<NotificationRegistry>;

// closed(id, byUser) ends one toast, closed(byUser) every one.
void Closed(NotificationRegistry& registry, ScriptCall& call) {
  if (call.size() == 2) {
    if (!call[0]->IsInt() || !call[1]->IsBool()) return call.Throw(kInvalidArgumentType);
    return registry.Closed(call.Int(0), call.Bool(1));
  }
  if (call.size() == 1) {
    if (!call[0]->IsBool()) return call.Throw(kInvalidArgumentType);
    return registry.CloseAll(call.Bool(0));
  }
  call.Throw(kInvalidArgumentCount);
}

CefRefPtr<CefV8Value> Config() {
  const ToastSettings& settings = GetToastSettings();
  CefRefPtr<CefV8Value> config = CefV8Value::CreateObject(nullptr);
  config->SetValue("width", CefV8Value::CreateInt(settings.width), V8_PROPERTY_ATTRIBUTE_NONE);
  config->SetValue("height", CefV8Value::CreateInt(settings.height), V8_PROPERTY_ATTRIBUTE_NONE);
  config->SetValue("displayMS", CefV8Value::CreateInt(settings.display_ms),
                   V8_PROPERTY_ATTRIBUTE_NONE);
  config->SetValue("mouseOutWaitMS", CefV8Value::CreateInt(settings.mouse_out_wait_ms),
                   V8_PROPERTY_ATTRIBUTE_NONE);
  return config;
}

constexpr ToastMember kToastMembers[] = {
    ToastMember::Function(
        "clicked", Exactly(ArgType::kInt),
        [](NotificationRegistry& registry, ScriptCall& call) { registry.Clicked(call.Int(0)); }),
    ToastMember::Function("closed", &Closed),
    ToastMember::Function(
        "displayed", Exactly(ArgType::kInt),
        [](NotificationRegistry& registry, ScriptCall& call) { registry.Displayed(call.Int(0)); }),
    ToastMember::Function("getConfig",
                          [](NotificationRegistry&, ScriptCall& call) { call.Return(Config()); }),
};
static_assert(IsSortedTable(kToastMembers), "sorted by name");

// Each call is traced, then goes to the registry (made on first use).
class ToastWindowBinder : public ScriptBinder<NotificationRegistry> {
 public:
  ToastWindowBinder() : ScriptBinder(kToastMembers, &NotificationRegistry::GetOrCreate) {}

 protected:
  bool Call(const ToastMember& member, ScriptCall& call) override {
    NIMBRAL_TRACE(kTraceToaster) << "ToastWindowObject::Execute \"" << member.name << "\"";
    return ScriptBinder::Call(member, call);
  }
};

}  // namespace

CefRefPtr<CefV8Value> ToastWindowObject::CreateScriptObject() {
  return std::make_shared<ToastWindowBinder>()->CreateObject();
}

}  // namespace nimbral
