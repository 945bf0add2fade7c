#pragma once

#include <functional>

#include "bridge/host/CefV8.h"

namespace nimbral {

// Gives a new script context its objects. In main frames only, and each global
// only when the global object does not have it yet (all read-only):
// `app` with its children; `appWindow` when the page's frame window has a
// window object; `appNotification` in the notification page only.
void InstallScriptObjects(const ScriptFrame& frame, CefRefPtr<CefV8Value> global);

// Everything a new context receives: InstallScriptObjects, then relayMessage;
// nothing when a page check is set and refuses the page.
void OnScriptContextCreated(CefRefPtr<CefV8Context> context);
// Decides which pages receive objects at all (see PageTrust::AdmitPage);
// unset: all.
void SetPageCheck(std::function<bool(const ScriptFrame&)> check);

// The page whose main frame receives `appNotification`.
extern const char kNotificationPageUrl[];  // "app://notification/content.html"

// Where the installer gets the objects that other parts own. A source answers
// the script value to install, or nullptr for none. Unset: nothing installed.
using ScriptObjectSource = std::function<CefRefPtr<CefV8Value>(const ScriptFrame& frame)>;
// The script value of the window object of the frame window hosting the page.
void SetWindowObjectSource(ScriptObjectSource source);
// A new toast window object for the notification page.
void SetNotificationObjectSource(ScriptObjectSource source);

}  // namespace nimbral
