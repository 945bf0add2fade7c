#include "main/ClientLoad.h"

#include <cstring>

#include "api/AppObject.h"
#include "api/BridgeUtil.h"
#include "core/CommandLine.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "main/LoadErrorPage.h"

namespace nimbral {
namespace {

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

// Pages of the web application, not the engine's or the host's own.
bool IsOrdinaryUrl(const std::string& url) {
  for (const char* prefix : {"chrome-devtools:", "app:", "about:"}) {
    if (url.compare(0, std::strlen(prefix), prefix) == 0) return false;
  }
  const CefString& blank = AppObjectImpl::GetInstance()->blank_window_url();
  return blank.empty() || url != ToUtf8(blank);
}

}  // namespace

ClientLoad::ClientLoad(FrameWindowRegistry& windows,
                       NotificationBrowserRecord& notification_browser, std::string validity_id)
    : windows_(windows),
      notification_browser_(notification_browser),
      validity_(std::move(validity_id)) {}

void ClientLoad::OnLoadStart(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "Load - Frame start for URL:  " << frame->GetURL()
                           << " IsPopup:" << YesNo(browser->IsPopup())
                           << " IsMain:" << YesNo(frame->IsMain());
  if (frame->IsMain() && frame->GetURL() == NotificationBrowserRecord::kNotificationPageUrl) {
    notification_browser_.Record(browser);
  }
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
  NIMBRAL_TRACE(kTraceApp) << "Load - Frame end for URL:  " << url
                           << " IsPopup:" << YesNo(browser.IsPopup())
                           << " IsMain:" << YesNo(frame.IsMain());
  BrowserFrameWindow* window = windows_.Find(browser.GetWindowHandle());
  if (!window || !frame.IsMain()) return;
  if (url == "about:blank") return;
  NIMBRAL_TRACE(kTraceApp) << "ClientHandler::DoLoadEnd "
                           << "Showing window for first time.";
  window->Show();
  test_script_.InjectOnce(frame);
  if (IsOrdinaryUrl(url) && DeveloperMode::IsOn() &&
      CommandLine::ForCurrentProcess().HasSwitch("devtools")) {
    browser.ShowDevTools();
  }
}

bool ClientLoad::OnLoadError(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                             int error_code, const std::string& failed_url,
                             std::string* error_text) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "Load failed with error " << error_code
                           << (frame->IsMain() ? "(main) " : "") << frame->GetURL();
  *error_text = LoadErrorPageText(frame->IsMain(), error_code, failed_url);
  return true;
}

}  // namespace nimbral
