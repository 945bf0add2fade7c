#include "engine/gtk/PageNotifications_gtk.h"

#include <memory>
#include <string>

#include "core/NimbralSwitches.h"
#include "engine/Notification.h"
#include "engine/Tasks.h"
#include "engine/gtk/Browser_gtk.h"

namespace nimbral {
namespace {

std::string Text(const char* text) { return text ? text : ""; }

// A page's standard notification. Events the host dispatches go back to
// WebKit; WebKit itself tells the page that the notification is shown.
class NotificationGtk : public Notification {
 public:
  explicit NotificationGtk(WebKitNotification* notification)
      : notification_(WEBKIT_NOTIFICATION(g_object_ref(notification))) {}
  ~NotificationGtk() override { g_object_unref(notification_); }

  bool IsHTML() const override { return false; }
  std::string GetURL() const override { return std::string(); }
  std::string GetIconURL() const override { return std::string(); }
  std::string GetTitle() const override {
    return Text(webkit_notification_get_title(notification_));
  }
  std::string GetBody() const override { return Text(webkit_notification_get_body(notification_)); }
  std::string GetReplaceId() const override {
    return Text(webkit_notification_get_tag(notification_));
  }

  void DispatchDisplayEvent() override {}
  // The standard notification has no error event the host can raise: the
  // page learns that it is gone.
  void DispatchErrorEvent(const std::string& message) override { CloseInPage(); }
  void DispatchCloseEvent(bool by_user) override { CloseInPage(); }
  void DispatchClickEvent() override {
    if (!closed_) webkit_notification_clicked(notification_);
  }

  // Whether WebKit's "closed" came from the host's own close.
  bool closed_by_host() const { return closed_by_host_; }
  void set_closed() { closed_ = true; }

 private:
  void CloseInPage() {
    if (closed_) return;
    closed_ = closed_by_host_ = true;
    webkit_notification_close(notification_);
  }

  WebKitNotification* notification_;
  bool closed_ = false;
  bool closed_by_host_ = false;
};

struct ClosedWatch {
  std::weak_ptr<BrowserGtk> browser;
  std::weak_ptr<NotificationGtk> notification;
};

void DeleteClosedWatch(gpointer data, GClosure*) { delete static_cast<ClosedWatch*>(data); }

NotificationPresenter* PresenterOf(BrowserGtk* browser) {
  return browser->client() ? browser->client()->GetNotificationPresenter() : nullptr;
}

// The page withdrew the notification (or WebKit closed it for a newer one
// with the same tag).
void OnNotificationClosed(WebKitNotification* notification, gpointer data) {
  NIMBRAL_REQUIRE_UI_THREAD();
  auto* watch = static_cast<ClosedWatch*>(data);
  std::shared_ptr<NotificationGtk> wrapper = watch->notification.lock();
  std::shared_ptr<BrowserGtk> browser = watch->browser.lock();
  if (!wrapper || wrapper->closed_by_host()) return;
  wrapper->set_closed();
  NotificationPresenter* presenter = browser ? PresenterOf(browser.get()) : nullptr;
  if (presenter) presenter->ShowDesktopNotification(browser, wrapper, true);
}

gboolean OnShowNotification(WebKitWebView* view, WebKitNotification* notification, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  auto* browser = static_cast<BrowserGtk*>(self);
  NotificationPresenter* presenter = PresenterOf(browser);
  if (!presenter) return FALSE;
  auto wrapper = std::make_shared<NotificationGtk>(notification);
  g_signal_connect_data(notification, "closed", G_CALLBACK(&OnNotificationClosed),
                        new ClosedWatch{browser->shared_from_this(), wrapper}, &DeleteClosedWatch,
                        GConnectFlags(0));
  presenter->ShowDesktopNotification(browser->shared_from_this(), wrapper, false);
  return TRUE;
}

// "scheme://host[:port]" of the page's URI.
std::string OriginOf(const char* uri) {
  if (!uri) return std::string();
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
  gchar* text = origin ? webkit_security_origin_to_string(origin) : nullptr;
  std::string result = Text(text);
  g_free(text);
  if (origin) webkit_security_origin_unref(origin);
  return result;
}

gboolean OnPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
  auto* browser = static_cast<BrowserGtk*>(self);
  NotificationPresenter* presenter = PresenterOf(browser);
  std::string origin = OriginOf(webkit_web_view_get_uri(view));
  bool allowed = presenter && presenter->CheckNotificationPermission(
                                  browser->shared_from_this(), origin) == kNotificationAllowed;
  if (presenter) presenter->RequestNotificationPermission(browser->shared_from_this(), origin);
  NIMBRAL_TRACE(kTraceToaster) << "Notification permission for " << origin << ": "
                               << (allowed ? "allowed" : "denied");
  if (allowed) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void OnInitializeNotificationPermissions(WebKitWebContext* context, gpointer) {
  GList* allowed = nullptr;
  for (const std::string& origin : AllowedNotificationOrigins()) {
    if (WebKitSecurityOrigin* seed = webkit_security_origin_new_for_uri(origin.c_str())) {
      allowed = g_list_prepend(allowed, seed);
    }
  }
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(&webkit_security_origin_unref));
}

}  // namespace

void ConnectPageNotifications(BrowserGtk* browser) {
  g_signal_connect(browser->view(), "show-notification", G_CALLBACK(&OnShowNotification), browser);
  g_signal_connect(browser->view(), "permission-request", G_CALLBACK(&OnPermissionRequest),
                   browser);
}

void ConnectNotificationPermissionSeeds(WebKitWebContext* context) {
  g_signal_connect(context, "initialize-notification-permissions",
                   G_CALLBACK(&OnInitializeNotificationPermissions), nullptr);
}

}  // namespace nimbral
