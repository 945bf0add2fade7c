#include "main/ClientNotifications.h"

#include <algorithm>
#include <cstdint>

#include "api/AppObject.h"
#include "api/NotificationRegistry.h"
#include "api/NotificationsObject.h"
#include "api/ScriptInstaller.h"
#include "api/ToastWindowObject.h"
#include "bridge/host/BridgeHost.h"
#include "core/AppConfig.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "core/ToasterController.h"
#include "engine/Tasks.h"
#include "engine/Url.h"
#include "main/NotificationToast.h"
#include "main/WindowType.h"

namespace nimbral {
namespace {

// The newest live script context of the main frame of page `page_id`.
CefRefPtr<CefV8Context> MainFrameContext(uint64_t page_id) {
  CefRefPtr<CefV8Context> found;
  for (const auto& connection : BridgeHost::GetInstance()->connections()) {
    for (const auto& context : connection->contexts()) {
      const ScriptFrame& frame = context->GetFrame();
      if (context->IsValid() && frame.IsMain() && frame.page_id == page_id) found = context;
    }
  }
  return found;
}

}  // namespace

ClientNotifications::ClientNotifications(FrameWindowRegistry& windows, PageTrust& trust,
                                         std::function<bool(const std::string&, int)> open_window)
    : windows_(windows),
      trust_(trust),
      open_window_(std::move(open_window)),
      self_(std::make_shared<ClientNotifications*>(this)) {
  std::weak_ptr<ClientNotifications*> weak = self_;
  SetNotificationCenterDelegate(this);
  SetNotificationBrowserCloser([weak]() {
    if (auto self = weak.lock()) (*self)->CloseNotificationBrowser();
  });
  SetNotificationOriginsSource([weak]() {
    auto self = weak.lock();
    return self ? (*self)->AllowedOrigins() : std::vector<std::string>();
  });
  SetNotificationObjectSource(
      [](const ScriptFrame&) { return ToastWindowObject::CreateScriptObject(); });
}

ClientNotifications::~ClientNotifications() {
  SetNotificationCenterDelegate(nullptr);
  SetNotificationBrowserCloser(nullptr);
  SetNotificationOriginsSource(nullptr);
  SetNotificationObjectSource(nullptr);
  if (NotificationRegistry* registry = NotificationRegistry::Get()) {
    registry->set_idle_callback(nullptr);
    registry->set_changed_callback(nullptr);
  }
}

NotificationRegistry* ClientNotifications::Registry() {
  NotificationRegistry* registry = NotificationRegistry::GetOrCreate();
  std::weak_ptr<ClientNotifications*> weak = self_;
  registry->set_idle_callback([weak]() {
    if (auto self = weak.lock()) (*self)->ShowPendingNotification();
  });
  registry->set_changed_callback([weak]() {
    if (auto self = weak.lock()) (*self)->UpdateToastWindow();
  });
  return registry;
}

int ClientNotifications::CheckNotificationPermission(std::shared_ptr<Browser> browser,
                                                     const std::string& origin) {
  if (browser && IsNotificationBrowser(*browser)) return kNotificationNotAllowed;
  return trust_.Admit(JudgeNotificationOrigin(trust_.facts(), origin)) ? kNotificationAllowed
                                                                       : kNotificationNotAllowed;
}

bool ClientNotifications::ShowDesktopNotification(std::shared_ptr<Browser> browser,
                                                  std::shared_ptr<Notification> notification,
                                                  bool cancel) {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (!notification) return false;
  if (notification->IsHTML()) {
    if (cancel) {
      CancelHtml(notification);
      return true;
    }
    return QueueHtml(notification);
  }
  if (cancel) {
    CancelPlain(*notification);
    return true;
  }
  return ShowPlain(browser, notification);
}

int ClientNotifications::CheckPermission(uint64_t page_id, const std::string& origin) {
  BrowserFrameWindow* window = windows_.FindByPageId(page_id);
  return CheckNotificationPermission(window ? window->browser() : nullptr, origin);
}

bool ClientNotifications::Show(uint64_t page_id, std::shared_ptr<Notification> notification,
                               bool cancel) {
  BrowserFrameWindow* window = windows_.FindByPageId(page_id);
  return ShowDesktopNotification(window ? window->browser() : nullptr, std::move(notification),
                                 cancel);
}

bool ClientNotifications::ShowPlain(const std::shared_ptr<Browser>& browser,
                                    const std::shared_ptr<Notification>& notification) {
  std::weak_ptr<ClientNotifications*> weak_self = self_;
  std::weak_ptr<Browser> weak_browser = browser;
  auto toast = std::make_shared<NotificationToast>(
      notification, [weak_self, weak_browser](const std::string& activation_token) {
        auto self = weak_self.lock();
        std::shared_ptr<Browser> source = weak_browser.lock();
        if (!self || !source) return;
        if (BrowserFrameWindow* window = (*self)->windows_.Find(source->GetWindowHandle())) {
          window->Activate(activation_token);
        }
      });
  std::shared_ptr<ToasterModelBase> model = GetAppToasterController().CreateModel(toast);
  if (!model || !model->Prepare() || !model->view()->Show(model)) {
    notification->DispatchErrorEvent(kUnableToDisplay);
    return false;
  }
  for (auto it = models_.begin(); it != models_.end();) {
    it = it->second.expired() ? models_.erase(it) : std::next(it);
  }
  models_[notification.get()] = model;
  return true;
}

void ClientNotifications::CancelPlain(const Notification& notification) {
  auto found = models_.find(&notification);
  if (found == models_.end()) return;
  std::shared_ptr<ToasterModelBase> model = found->second.lock();
  models_.erase(found);
  if (model && model->view()) model->view()->Close(*model);
}

bool ClientNotifications::QueueHtml(const std::shared_ptr<Notification>& notification) {
  // HTML notifications are web pages; nothing else is loaded into the
  // notification page.
  if (!IsWebUrl(notification->GetURL())) {
    NIMBRAL_TRACE(kTraceToaster) << "ClientNotifications: refused HTML notification "
                                 << UrlForLog(notification->GetURL());
    notification->DispatchErrorEvent(kUnableToDisplay);
    return false;
  }
  pending_.push_back(notification);
  if (notification_browser_) {
    ShowPendingNotification();
  } else if (!opening_window_ && open_window_) {
    opening_window_ = open_window_(kNotificationPageUrl, kNotificationWindowType);
  }
  return true;
}

void ClientNotifications::CancelHtml(const std::shared_ptr<Notification>& notification) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (*it == notification) {
      pending_.erase(it);
      notification->DispatchCloseEvent(false);
      return;
    }
  }
  NotificationRegistry* registry = NotificationRegistry::Get();
  int32_t id = registry ? registry->FindId(*notification) : 0;
  if (!id) return;
  CallPage("CloseNotification", id, nullptr);
  // The page will not report it shown any more.
  if (registry->busy() && id == registry->last_id()) registry->ClearBusy();
  registry->Closed(id, false);
}

void ClientNotifications::ShowPendingNotification() {
  if (!notification_browser_ || pending_.empty()) return;
  NotificationRegistry* registry = Registry();
  if (registry->busy()) return;
  registry->SetBusy();
  std::shared_ptr<Notification> notification = pending_.front();
  pending_.pop_front();
  int32_t id = registry->Register(notification);
  UpdateToastWindow();
  std::string url = notification->GetURL();
  NIMBRAL_TRACE(kTraceToaster) << "ClientNotifications::ShowPendingNotification " << id << " "
                               << UrlForLog(url);
  CallPage("ShowNotification", id, &url);
}

bool ClientNotifications::CallPage(const char* function, int32_t id, const std::string* url) {
  if (!notification_browser_) return false;
  CefRefPtr<CefV8Context> context = MainFrameContext(notification_browser_->GetPageId());
  if (!context) return false;
  ScopedV8Context entered(context);
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  CefRefPtr<CefV8Value> target = global ? global->GetValue(function) : nullptr;
  if (!target || !target->IsFunction()) return false;
  CefV8ValueList arguments = {CefV8Value::CreateInt(id)};
  if (url) arguments.push_back(CefV8Value::CreateString(CefString(*url)));
  CefRefPtr<CefV8Value> ignored;
  CefString exception;
  target->ExecuteFunctionWithContext(context, nullptr, arguments, ignored, exception, false);
  return true;
}

void ClientNotifications::UpdateToastWindow() {
  BrowserFrameWindow* window = windows_.Find(notification_browser_handle_);
  NotificationRegistry* registry = NotificationRegistry::Get();
  if (!window || !registry) return;
  const ToastSettings& settings = GetToastSettings();
  const int64_t count = static_cast<int64_t>(registry->size());
  // The page sets the toast size: the product may pass the int range (the
  // window holds it to the screen).
  const int64_t height = std::min<int64_t>(int64_t{settings.height} * count, INT32_MAX);
  window->SetToastSize(count ? settings.width : 0, static_cast<int>(height));
}

void ClientNotifications::OnLoadStart(const std::shared_ptr<Browser>& browser,
                                      const std::string& url) {
  if (url != kNotificationPageUrl) return;
  notification_browser_ = browser;
  notification_browser_handle_ = browser->GetWindowHandle();
  opening_window_ = false;
}

void ClientNotifications::OnLoadEnd(const Browser& browser) {
  if (!IsNotificationBrowser(browser)) return;
  ShowPendingNotification();
}

bool ClientNotifications::OnBeforeClose(const Browser& browser) {
  if (!IsNotificationBrowser(browser)) return false;
  NIMBRAL_TRACE(kTraceApp) << "   notification closing";
  notification_browser_.reset();
  notification_browser_handle_ = kNullWindowHandle;
  if (NotificationRegistry* registry = NotificationRegistry::Get()) registry->PageGone();
  // Notifications still waiting get a fresh page.
  if (!pending_.empty() && !AppObjectImpl::GetInstance()->is_exiting() && open_window_) {
    std::weak_ptr<ClientNotifications*> weak = self_;
    PostTask(ThreadId::kUI, [weak]() {
      auto self = weak.lock();
      if (!self || (*self)->notification_browser_ || (*self)->opening_window_ ||
          (*self)->pending_.empty()) {
        return;
      }
      (*self)->opening_window_ =
          (*self)->open_window_(kNotificationPageUrl, kNotificationWindowType);
    });
  }
  return true;
}

void ClientNotifications::CloseNotificationBrowser() {
  if (notification_browser_) notification_browser_->CloseBrowser();
}

bool ClientNotifications::IsNotificationBrowser(const Browser& browser) const {
  return notification_browser_handle_ != kNullWindowHandle &&
         browser.GetWindowHandle() == notification_browser_handle_;
}

std::vector<std::string> ClientNotifications::AllowedOrigins() const {
  const AppConfig* config = AppConfig::GetInstance();
  return NotificationOrigins(trust_.allow_list(), config ? config->main_url() : std::string());
}

}  // namespace nimbral
