#include "main/ClientLifeSpan.h"

#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "main/ClientNotifications.h"
#include "main/WindowObjectSource.h"

namespace nimbral {

ClientLifeSpan::ClientLifeSpan(FrameWindowRegistry& windows, MainBrowserRecord& main_browser,
                               PopupPolicy& popups, std::function<void()> on_main_closed,
                               NotificationBrowserRecord* notification_browser)
    : windows_(windows),
      main_browser_(main_browser),
      popups_(popups),
      on_main_closed_(std::move(on_main_closed)),
      notification_browser_(notification_browser) {}

bool ClientLifeSpan::OnBeforePopup(std::shared_ptr<Browser> parent, const std::string& target_url,
                                   const PopupFeatures& features, WindowInfo* info) {
  return popups_.OnBeforePopup(target_url, features, info);
}

void ClientLifeSpan::OnAfterCreated(std::shared_ptr<Browser> browser) {
  NIMBRAL_REQUIRE_UI_THREAD();
  BrowserFrameWindow* window = windows_.Find(browser->GetWindowHandle());
  if (window) window->SetBrowser(browser);
  if (main_browser_.RecordIfFirst(browser) && window) window->set_is_main_window(true);
  if (window) InstallPendingWindowObjects(*window);
}

void ClientLifeSpan::OnBeforeClose(std::shared_ptr<Browser> browser) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "ClientHandler::OnBeforeClose";
  if (BrowserFrameWindow* window = windows_.Find(browser->GetWindowHandle())) {
    window->SetBrowser(nullptr);
  }
  if (main_browser_.IsMain(*browser)) {
    NIMBRAL_TRACE(kTraceApp) << "   main browser closing";
    if (BrowserFrameWindow* window = windows_.Find(browser->GetWindowHandle())) {
      window->set_is_main_window(false);
    }
    main_browser_.Clear();
    if (on_main_closed_) on_main_closed_();
    return;
  }
  if (notification_browser_ && notification_browser_->Is(*browser)) {
    NIMBRAL_TRACE(kTraceApp) << "   notification closing";
    notification_browser_->Clear();
    if (notifications_) notifications_->OnBeforeClose(*browser);
    return;
  }
  if (notifications_ && notifications_->OnBeforeClose(*browser)) return;
  NIMBRAL_TRACE(kTraceApp) << "   other window closing";
}

}  // namespace nimbral
