#include "main/ClientLoad.h"

#include "api/BridgeUtil.h"
#include "core/CommandLine.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "main/ClientNotifications.h"
#include "main/DeveloperMode.h"
#include "main/LoadErrorPage.h"
#include "trust/PageTrust.h"

namespace nimbral {
namespace {

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

}  // namespace

ClientLoad::ClientLoad(FrameWindowRegistry& windows,
                       NotificationBrowserRecord& notification_browser, std::string validity_id)
    : windows_(windows),
      notification_browser_(notification_browser),
      validity_(std::move(validity_id)) {}

void ClientLoad::OnLoadStart(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "Load - Frame start for URL:  " << UrlForLog(frame->GetURL())
                           << " IsPopup:" << YesNo(browser->IsPopup())
                           << " IsMain:" << YesNo(frame->IsMain());
  if (frame->IsMain() && frame->GetURL() == NotificationBrowserRecord::kNotificationPageUrl) {
    notification_browser_.Record(browser);
  }
  if (!frame->IsMain()) return;
  if (notifications_) notifications_->OnLoadStart(browser, frame->GetURL());
  BrowserFrameWindow* window = windows_.Find(browser->GetWindowHandle());
  if (window && window->has_window_object()) window->OnLoadingStateChange(true);
}

void ClientLoad::OnLoadEnd(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                           int http_status) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "ClientHandler::OnLoadEnd with status code " << http_status;
  std::weak_ptr<Browser> weak_browser = browser;
  std::weak_ptr<Frame> weak_frame = frame;
  bool checking = validity_.Start(browser, frame, [this, weak_browser, weak_frame]() {
    std::shared_ptr<Browser> browser = weak_browser.lock();
    std::shared_ptr<Frame> frame = weak_frame.lock();
    if (browser && frame) DoLoadEnd(*browser, *frame);
  });
  if (!checking) DoLoadEnd(*browser, *frame);
}

void ClientLoad::DoLoadEnd(Browser& browser, Frame& frame) {
  std::string url = frame.GetURL();
  NIMBRAL_TRACE(kTraceApp) << "Load - Frame end for URL:  " << UrlForLog(url)
                           << " IsPopup:" << YesNo(browser.IsPopup())
                           << " IsMain:" << YesNo(frame.IsMain());
  BrowserFrameWindow* window = windows_.Find(browser.GetWindowHandle());
  if (!window || !frame.IsMain()) return;
  // Every frame window gets its window object with its first page's script
  // objects; a page without script gets it here.
  window->window_object();
  window->OnLoadingStateChange(false);
  const std::string blank_window_url = ToUtf8(PageTrust::GetInstance()->blank_window_url());
  const bool ordinary = !IsInternalUrl(url) && url != blank_window_url;
  if (ordinary && HasDevToolsResources() && CommandLine::ForCurrentProcess().HasSwitch("navbar")) {
    window->SetNavBarHidden(!window->IsNavBarHidden());
  }
  if (url != "about:blank" && (blank_window_url.empty() || url != blank_window_url)) {
    NIMBRAL_TRACE(kTraceApp) << "ClientHandler::DoLoadEnd "
                             << "Showing window for first time.";
    window->Show();
  }
  test_script_.InjectOnce(frame);
  if (ordinary && IsDeveloperMode() && CommandLine::ForCurrentProcess().HasSwitch("devtools")) {
    browser.ShowDevTools();
  }
  if (notifications_) notifications_->OnLoadEnd(browser);
}

bool ClientLoad::OnLoadError(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                             int error_code, const std::string& failed_url,
                             std::string* error_text) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "Load failed with error " << error_code
                           << (frame->IsMain() ? "(main) " : "") << UrlForLog(frame->GetURL());
  *error_text = LoadErrorPageText(frame->IsMain(), error_code, failed_url);
  return true;
}

}  // namespace nimbral
