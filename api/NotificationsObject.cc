#include "api/NotificationsObject.h"

#include "api/BridgeUtil.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

enum NotificationsMember { kSetOptions };
const MemberEntry kNotificationsMembers[] = {
    {"setOptions", kMemberFunction},
};

std::unique_ptr<ToasterController>& AppController() {
  static auto* controller = new std::unique_ptr<ToasterController>();  // kept until exit
  return *controller;
}

std::function<void()>& Closer() {
  static auto* closer = new std::function<void()>();
  return *closer;
}

// Exactly one object; false (with the exception set) otherwise.
bool IsOptionsArgument(const CefV8ValueList& arguments, CefString& exception) {
  if (arguments.size() != 1) {
    SetException(exception, kInvalidArgumentCount);
    return false;
  }
  if (!arguments[0]->IsObject()) {
    SetException(exception, kInvalidArgumentType);
    return false;
  }
  return true;
}

class NotificationsHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    if (FindMember(kNotificationsMembers, 1, ToUtf8(name).c_str()) != kSetOptions) return false;
    if (IsOptionsArgument(arguments, exception)) ApplyToastOptions(arguments[0]);
    return true;
  }
};

}  // namespace

ToasterController& GetAppToasterController() {
  if (!AppController()) AppController() = std::make_unique<ToasterController>();
  return *AppController();
}

void ResetAppToasterControllerForTesting() { AppController().reset(); }

void ApplyToastOptions(CefRefPtr<CefV8Value> options) {
  GetAppToasterController().SetOptions([&options](const char* key, int32_t default_value) {
    return GetIntOption(options, key, default_value);
  });
}

void SetNotificationOptions(const CefV8ValueList& arguments, CefString& exception) {
  if (!IsOptionsArgument(arguments, exception)) return;
  ApplyToastOptions(arguments[0]);
  CloseNotificationBrowser();
}

void SetNotificationBrowserCloser(std::function<void()> closer) { Closer() = std::move(closer); }

void CloseNotificationBrowser() {
  if (Closer()) Closer()();
}

CefRefPtr<CefV8Value> NotificationsObject::CreateScriptObject() {
  GetAppToasterController();  // made with the first app object, as its owner is
  static std::shared_ptr<NotificationsHandler> handler = std::make_shared<NotificationsHandler>();
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr);
  AddMembers(object, kNotificationsMembers, 1, handler);
  return object;
}

}  // namespace nimbral
