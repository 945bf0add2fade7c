#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/NotificationCenterObject.h"
#include "core/ToasterModel.h"
#include "engine/Notification.h"
#include "main/FrameWindowRegistry.h"
#include "trust/PageTrust.h"

namespace nimbral {

class NotificationRegistry;

// The client handler's notification presenter. Plain notifications become
// toast models shown by the desktop's notification server; HTML
// notifications wait in a queue for the notification page (a frame window of
// type 2), which shows them one after another as toasts. Keeps the record of
// the notification browser. UI thread.
class ClientNotifications : public NotificationPresenter, public NotificationCenterDelegate {
 public:
  // `open_window(url, type)` opens a frame window with a browser on `url`.
  ClientNotifications(FrameWindowRegistry& windows, PageTrust& trust,
                      std::function<bool(const std::string&, int)> open_window);
  ~ClientNotifications() override;
  ClientNotifications(const ClientNotifications&) = delete;
  ClientNotifications& operator=(const ClientNotifications&) = delete;

  // NotificationPresenter
  int CheckNotificationPermission(std::shared_ptr<Browser> browser,
                                  const std::string& origin) override;
  bool ShowDesktopNotification(std::shared_ptr<Browser> browser,
                               std::shared_ptr<Notification> notification, bool cancel) override;

  // NotificationCenterDelegate
  int CheckPermission(uint64_t page_id, const std::string& origin) override;
  bool Show(uint64_t page_id, std::shared_ptr<Notification> notification, bool cancel) override;

  // Load and close events of every browser.
  void OnLoadStart(const std::shared_ptr<Browser>& browser, const std::string& url);
  void OnLoadEnd(const Browser& browser);
  // True when `browser` was the notification browser.
  bool OnBeforeClose(const Browser& browser);

  // Hands the oldest queued HTML notification to the notification page when
  // the page is there and idle.
  void ShowPendingNotification();
  // Closes the notification browser (new toast settings); the next HTML
  // notification loads the page afresh.
  void CloseNotificationBrowser();

  // Origins whose pages may show notifications without asking (see
  // NotificationOrigins).
  std::vector<std::string> AllowedOrigins() const;

  const std::shared_ptr<Browser>& notification_browser() const { return notification_browser_; }
  size_t pending_count() const { return pending_.size(); }

 private:
  bool ShowPlain(const std::shared_ptr<Browser>& browser,
                 const std::shared_ptr<Notification>& notification);
  void CancelPlain(const Notification& notification);
  bool QueueHtml(const std::shared_ptr<Notification>& notification);
  void CancelHtml(const std::shared_ptr<Notification>& notification);
  bool IsNotificationBrowser(const Browser& browser) const;
  // Calls a global function of the notification page; false when it has none.
  bool CallPage(const char* function, int32_t id, const std::string* url);
  // Sizes the toast window to the toasts the page holds.
  void UpdateToastWindow();
  NotificationRegistry* Registry();

  FrameWindowRegistry& windows_;
  PageTrust& trust_;
  std::function<bool(const std::string&, int)> open_window_;
  std::shared_ptr<Browser> notification_browser_;
  WindowHandle notification_browser_handle_ = kNullWindowHandle;
  bool opening_window_ = false;
  std::deque<std::shared_ptr<Notification>> pending_;
  std::map<const Notification*, std::weak_ptr<ToasterModelBase>> models_;
  // Lets click actions outlive this object safely.
  std::shared_ptr<ClientNotifications*> self_;
};

}  // namespace nimbral
