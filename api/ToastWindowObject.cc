#include "api/ToastWindowObject.h"

#include "api/BridgeUtil.h"
#include "api/NotificationRegistry.h"
#include "core/NimbralSwitches.h"
#include "core/ToasterController.h"

namespace nimbral {
namespace {

enum ToastMember { kClicked, kClosed, kDisplayed, kGetConfig };
const char* const kToastNames[] = {"clicked", "closed", "displayed", "getConfig"};
const int kToastNameCount = 4;

// Checks the one integer id that `clicked` and `displayed` take.
bool ReadSingleId(const CefV8ValueList& arguments, int32_t* id, CefString& exception) {
  if (arguments.size() != 1) {
    SetException(exception, kInvalidArgumentCount);
    return false;
  }
  if (!arguments[0]->IsInt()) {
    SetException(exception, kInvalidArgumentType);
    return false;
  }
  *id = arguments[0]->GetIntValue();
  return true;
}

void Closed(NotificationRegistry* registry, const CefV8ValueList& arguments, CefString& exception) {
  if (arguments.size() == 2) {
    if (!arguments[0]->IsInt() || !arguments[1]->IsBool()) {
      return SetException(exception, kInvalidArgumentType);
    }
    return registry->Closed(arguments[0]->GetIntValue(), arguments[1]->GetBoolValue());
  }
  if (arguments.size() == 1) {
    if (!arguments[0]->IsBool()) return SetException(exception, kInvalidArgumentType);
    return registry->CloseAll(arguments[0]->GetBoolValue());
  }
  SetException(exception, kInvalidArgumentCount);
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

class ToastWindowHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    std::string member = ToUtf8(name);
    int index = FindName(kToastNames, kToastNameCount, member.c_str());
    if (index < 0) return false;
    NIMBRAL_TRACE(kTraceToaster) << "ToastWindowObject::Execute \"" << member << "\"";
    NotificationRegistry* registry = NotificationRegistry::GetOrCreate();
    int32_t id = 0;
    switch (index) {
      case kClicked:
        if (ReadSingleId(arguments, &id, exception)) registry->Clicked(id);
        return true;
      case kClosed:
        Closed(registry, arguments, exception);
        return true;
      case kDisplayed:
        if (ReadSingleId(arguments, &id, exception)) registry->Displayed(id);
        return true;
      case kGetConfig:
        retval = Config();
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

CefRefPtr<CefV8Value> ToastWindowObject::CreateScriptObject() {
  auto handler = std::make_shared<ToastWindowHandler>();
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr);
  AddNames(object, kToastNames, kToastNameCount, handler);
  return object;
}

}  // namespace nimbral
