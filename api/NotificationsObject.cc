/*
 * Owns the process's toaster controller and the hook that closes the notification browser, and
 * builds the `app.notifications` script object. That object's single member, setOptions, feeds an
 * options object into the controller, which reads each key as an integer with a default through
 * GetIntOption. SetNotificationOptions applies the options and then calls the stored closer, so
 * the page reloads with them. The controller and the closer live in statics that are never
 * deleted.
 */
#include "api/NotificationsObject.h"

#include "api/ScriptBinding.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

std::unique_ptr<ToasterController>& AppController() {
  static auto* controller = new std::unique_ptr<ToasterController>();  // kept until exit
  return *controller;
}

std::function<void()>& Closer() {
  static auto* closer = new std::function<void()>();
  return *closer;
}

// setOptions(options): the options of the application's toasts.
constexpr ScriptMember<NoState> kNotificationsMembers[] = {
    ScriptMember<NoState>::Function("setOptions", Exactly(ArgType::kObject),
                                    [](NoState&, ScriptCall& call) { ApplyToastOptions(call[0]); }),
};
// Binder lookup depends on name order, so this assert keeps any added member in place.
static_assert(IsSortedTable(kNotificationsMembers), "sorted by name");

}  // namespace

ToasterController& GetAppToasterController() {
  if (!AppController()) AppController() = std::make_unique<ToasterController>();
  return *AppController();
}

void ResetAppToasterControllerForTesting() { AppController().reset(); }

void ApplyToastOptions(CefRefPtr<CefV8Value> options) {
  // The reader captures `options` by reference, so it refers to a live value only during this
  // call.
  GetAppToasterController().SetOptions([&options](const char* key, int32_t default_value) {
    return GetIntOption(options, key, default_value);
  });
}

void SetNotificationOptions(CefRefPtr<CefV8Value> options) {
  ApplyToastOptions(options);
  CloseNotificationBrowser();
}

void SetNotificationBrowserCloser(std::function<void()> closer) { Closer() = std::move(closer); }

void CloseNotificationBrowser() {
  // Does nothing until SetNotificationBrowserCloser has stored a closer.
  if (Closer()) Closer()();
}

CefRefPtr<CefV8Value> NotificationsObject::CreateScriptObject() {
  GetAppToasterController();  // made with the first app object, as its owner is
  // Made once and shared by every object this creates; NoState carries no data.
  static auto binder = MakeScriptBinder(kNotificationsMembers, NoState::Instance());
  return binder->CreateObject();
}

}  // namespace nimbral
