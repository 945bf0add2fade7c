#pragma once

#include <functional>

#include "bridge/host/CefV8.h"
#include "core/ToasterController.h"

namespace nimbral {

// The app object's toaster controller (made on first use, kept until exit).
ToasterController& GetAppToasterController();
// Replaces the controller by a new one (its bridge is released).
void ResetAppToasterControllerForTesting();

// Applies an options object (`width`, `height`, `displayMS`,
// `mouseOutWaitMS`) to the toast settings through the app's controller.
void ApplyToastOptions(CefRefPtr<CefV8Value> options);

// Closes the browser that shows the notification page, so that the page
// loads afresh with new settings; set by the client handler.
void SetNotificationBrowserCloser(std::function<void()> closer);
void CloseNotificationBrowser();

// `app.setNotificationOptions(options)`: applies the options, then closes the
// notification browser.
void SetNotificationOptions(CefRefPtr<CefV8Value> options);

// `app.notifications`: one object for the process, with `setOptions`.
class NotificationsObject {
 public:
  static CefRefPtr<CefV8Value> CreateScriptObject();
};

}  // namespace nimbral
