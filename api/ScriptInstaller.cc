/*
 * Puts the host's script objects into each new script context's global object. If a page check is
 * set it runs first, and a rejected context gets nothing at all. Main frames then receive `app`
 * with its children, `appWindow` from a settable source, and `appNotification` on the notification
 * page only; the relay and notification-center objects follow. The sources and the check are
 * function-local statics, and an unset or null-returning source simply skips its object. Names a
 * global already has are left untouched.
 */
#include "api/ScriptInstaller.h"

#include "api/AppObject.h"
#include "api/AuthObject.h"
#include "api/BridgeUtil.h"
#include "api/CaptureObject.h"
#include "api/DebugConsoleObject.h"
#include "api/EventObject.h"
#include "api/NetworkObject.h"
#include "api/NotificationCenterObject.h"
#include "api/NotificationsObject.h"
#include "api/RelayObject.h"
#include "api/SystemObject.h"
#include "api/ULOLoggerObject.h"

namespace nimbral {

// Compared exactly with the frame URL, so any query or fragment prevents the match.
const char kNotificationPageUrl[] = "app://notification/content.html";

namespace {

ScriptObjectSource& WindowObjectSource() {
  static ScriptObjectSource source;
  return source;
}

std::function<bool(const ScriptFrame&)>& PageCheck() {
  static std::function<bool(const ScriptFrame&)> check;
  return check;
}

ScriptObjectSource& NotificationObjectSource() {
  static ScriptObjectSource source;
  return source;
}

// The app object's children, added in this order: auth, ULOLogger, capture,
// events, the debug console (as jsonConsole and jsonLog), network,
// notifications, system.
CefRefPtr<CefV8Value> CreateAppScriptObject() {
  // Each call builds a new app object, while most children come from process-wide instances.
  CefRefPtr<CefV8Value> app = AppObjectImpl::GetInstance()->CreateScriptObject();
  // auth
  AddValue(app, AuthObject::GetInstance()->CreateScriptObject(), "auth");

  // ULOLogger
  AddValue(app, ULOLoggerObject::GetInstance()->CreateScriptObject(), "ULOLogger");

  AddValue(app, CreateCaptureObject(), "capture");

  AddValue(app, CreateEventObject(), "events");

  // One object under two names, so both share the same state.
  CefRefPtr<CefV8Value> console = DebugConsoleObject::GetInstance()->CreateScriptObject();
  AddValue(app, console, "jsonConsole");
  AddValue(app, console, "jsonLog");

  AddValue(app, NetworkObject::GetInstance()->CreateScriptObject(), "network");

  AddValue(app, NotificationsObject::CreateScriptObject(), "notifications");

  AddValue(app, SystemObject::GetInstance()->CreateScriptObject(), "system");

  return app;
}

}  // namespace

void SetWindowObjectSource(ScriptObjectSource source) { WindowObjectSource() = std::move(source); }

void SetNotificationObjectSource(ScriptObjectSource source) {
  NotificationObjectSource() = std::move(source);
}

void InstallScriptObjects(const ScriptFrame& frame, CefRefPtr<CefV8Value> global) {
  if (!frame.IsMain()) return;  // sub-frames receive no objects
  // A context that already has `app` keeps it.
  if (!global->HasValue("app")) AddValue(global, CreateAppScriptObject(), "app");
  if (WindowObjectSource() && !global->HasValue("appWindow")) {
    // A null result withholds `appWindow` from this frame.
    if (CefRefPtr<CefV8Value> window = WindowObjectSource()(frame)) {
      AddValue(global, window, "appWindow");
    }
  }
  if (NotificationObjectSource() && frame.GetURL() == kNotificationPageUrl &&
      !global->HasValue("appNotification")) {
    if (CefRefPtr<CefV8Value> toast = NotificationObjectSource()(frame)) {
      AddValue(global, toast, "appNotification");
    }
  }
}

void SetPageCheck(std::function<bool(const ScriptFrame&)> check) {
  PageCheck() = std::move(check);
}

void OnScriptContextCreated(CefRefPtr<CefV8Context> context) {
  // With no check set, every context passes.
  if (PageCheck() && !PageCheck()(context->GetFrame())) return;
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  InstallScriptObjects(context->GetFrame(), global);
  RelayObject::Install(context->GetFrame(), global);
  NotificationCenterObject::Install(context);
}

}  // namespace nimbral
