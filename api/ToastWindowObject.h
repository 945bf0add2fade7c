#pragma once

#include "bridge/host/CefV8.h"

namespace nimbral {

// The toast window object, `appNotification`: how the notification page
// reports what became of the HTML notifications the host handed it
// (`clicked`, `closed`, `displayed`) and reads the toast settings
// (`getConfig`). Works on the notification registry; UI thread.
class ToastWindowObject {
 public:
  // A new object with a fresh handler, for one installation.
  static CefRefPtr<CefV8Value> CreateScriptObject();
};

}  // namespace nimbral
