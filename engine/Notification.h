#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Browser.h"

namespace nimbral {

// A desktop notification a page raised: either through the standard
// Notification constructor (plain: title, body, tag) or through the
// notification centre the host gives pages (plain, or HTML with a URL).
// The Dispatch calls tell the page what became of it. UI thread.
class Notification {
 public:
  virtual ~Notification() = default;
  virtual bool IsHTML() const = 0;
  // The page of an HTML notification.
  virtual std::string GetURL() const = 0;
  virtual std::string GetIconURL() const = 0;
  virtual std::string GetTitle() const = 0;
  virtual std::string GetBody() const = 0;
  // The page's tag for the notification; may be empty.
  virtual std::string GetReplaceId() const = 0;

  virtual void DispatchDisplayEvent() = 0;
  virtual void DispatchErrorEvent(const std::string& message) = 0;
  virtual void DispatchCloseEvent(bool by_user) = 0;
  virtual void DispatchClickEvent() = 0;
};

// Notification permission answers.
enum NotificationPermission : int {
  kNotificationAllowed = 0,
  kNotificationNotAllowed = 1,
};

// Shows the notifications pages raise. UI thread.
class NotificationPresenter {
 public:
  virtual ~NotificationPresenter() = default;
  // kNotificationAllowed or kNotificationNotAllowed for pages of `origin`.
  virtual int CheckNotificationPermission(std::shared_ptr<Browser> browser,
                                          const std::string& origin) = 0;
  virtual void RequestNotificationPermission(std::shared_ptr<Browser> browser,
                                             const std::string& origin) {}
  // Shows `notification`, or withdraws it when `cancel` is set. True when shown
  // (or withdrawn).
  virtual bool ShowDesktopNotification(std::shared_ptr<Browser> browser,
                                       std::shared_ptr<Notification> notification, bool cancel) = 0;
};

// The origins ("scheme://host[:port]") whose pages may show notifications
// without asking, for web processes that start from now on. Set by the host.
using NotificationOriginsSource = std::function<std::vector<std::string>()>;
void SetNotificationOriginsSource(NotificationOriginsSource source);
std::vector<std::string> AllowedNotificationOrigins();

}  // namespace nimbral
