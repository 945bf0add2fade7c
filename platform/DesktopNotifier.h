#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbral {

// A button on a notification besides its default action (a click on it).
struct DesktopNotificationAction {
  std::string key;    // reported back when the user picks it
  std::string label;  // shown
};

// One notification as the desktop's notification server receives it.
struct DesktopNotificationRequest {
  std::string title;
  std::string body;  // plain text; the notifier escapes it where the server reads markup
  // An encoded image (PNG, JPEG, ...): the notifier decodes and scales it and
  // sends the pixels. Empty, or bytes that hold no image: no picture.
  std::string icon_bytes;
  uint32_t replaces_id = 0;        // the server's id of a notification this one replaces
  int32_t expire_timeout_ms = -1;  // -1: the server decides; 0: until the user acts
  std::vector<DesktopNotificationAction> actions;
};

// Why the server closed a notification (its own numbering).
enum DesktopCloseReason : uint32_t {
  kCloseReasonExpired = 1,
  kCloseReasonDismissed = 2,     // by the user
  kCloseReasonClosedByCall = 3,  // answer to our own CloseNotification
  kCloseReasonUndefined = 4,
};

// What the notifier reports. UI thread.
class DesktopNotifierObserver {
 public:
  virtual ~DesktopNotifierObserver() = default;
  // The user activated the notification's default action.
  virtual void OnNotificationClicked(uint32_t id, const std::string& activation_token) = 0;
  // The user picked one of the request's own actions.
  virtual void OnNotificationAction(uint32_t id, const std::string& action,
                                    const std::string& activation_token) {}
  virtual void OnNotificationClosed(uint32_t id, uint32_t reason) = 0;
  // The server has left the bus: none of its notifications will be answered.
  virtual void OnServiceGone() = 0;
};

// The desktop's notification server (org.freedesktop.Notifications). Every
// call is asynchronous; answers arrive on the UI thread.
class DesktopNotifier {
 public:
  // `id` is the server's id of the notification; 0 with `ok` false on failure.
  using NotifyCallback = std::function<void(bool ok, uint32_t id)>;

  virtual ~DesktopNotifier() = default;
  virtual void SetObserver(DesktopNotifierObserver* observer) = 0;
  virtual void Notify(const DesktopNotificationRequest& request, NotifyCallback done) = 0;
  virtual void CloseNotification(uint32_t id) = 0;
};

// The names the program gives the server with every notification.
struct DesktopNotifierIdentity {
  std::string app_name;       // shown as the sender
  std::string desktop_entry;  // the installed desktop entry's id, without ".desktop"
  std::string app_icon;       // the program's icon name
};

// The session bus's notification server. Defined by the desktop
// implementation, so only the executable links it.
std::unique_ptr<DesktopNotifier> CreateDesktopNotifier(const DesktopNotifierIdentity& identity);

}  // namespace nimbral
