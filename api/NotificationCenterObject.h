#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bridge/host/CefV8.h"
#include "engine/Notification.h"

namespace nimbral {

// Where the notification centre's notifications go: the host's presenter,
// reached by the page that raised them. Set by the client handler. UI thread.
class NotificationCenterDelegate {
 public:
  virtual ~NotificationCenterDelegate() = default;
  // kNotificationAllowed or kNotificationNotAllowed for the page `page_id`
  // showing a document of `origin`.
  virtual int CheckPermission(uint64_t page_id, const std::string& origin) = 0;
  // Shows the notification, or withdraws it when `cancel` is set.
  virtual bool Show(uint64_t page_id, std::shared_ptr<Notification> notification, bool cancel) = 0;
};

void SetNotificationCenterDelegate(NotificationCenterDelegate* delegate);

// The name under which the web-process extension's notification centre
// waits, during a new context's set-up, for its native side.
extern const char kNotificationCenterHook[];  // "__nimbralNotificationCenter"

// The host's side of `webkitNotifications`, the notification centre the
// web-process extension gives every main frame: permission checks, showing
// and cancelling, and the events that go back to the page's notification
// objects. Its script object is handed to the extension's hook only, never
// installed as a global of its own.
class NotificationCenterObject {
 public:
  // Hands a new native object to the context's hook when the context has one.
  static void Install(CefRefPtr<CefV8Context> context);
};

}  // namespace nimbral
