#include "main/ClientLoad.h"

#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "main/LoadErrorPage.h"
#include "core/LogUrl.h"

namespace nimbral {
namespace {

const char* YesNo(bool value) { return value ? "Yes" : "No"; }

}  // namespace

ClientLoad::ClientLoad(FrameWindowRegistry& windows) : windows_(windows) {}

void ClientLoad::OnLoadStart(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "Load - Frame start for URL:  " << UrlForLog(frame->GetURL())
                           << " IsPopup:" << YesNo(browser->IsPopup())
                           << " IsMain:" << YesNo(frame->IsMain());
}

void ClientLoad::OnLoadEnd(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                           int http_status) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "ClientHandler::OnLoadEnd with status code " << http_status;
  DoLoadEnd(*browser, *frame);
}

void ClientLoad::DoLoadEnd(Browser& browser, Frame& frame) {
  std::string url = frame.GetURL();
  NIMBRAL_TRACE(kTraceApp) << "Load - Frame end for URL:  " << UrlForLog(url)
                           << " IsPopup:" << YesNo(browser.IsPopup())
                           << " IsMain:" << YesNo(frame.IsMain());
  BrowserFrameWindow* window = windows_.Find(browser.GetWindowHandle());
  if (!window || !frame.IsMain()) return;
  if (url == "about:blank") return;
  NIMBRAL_TRACE(kTraceApp) << "ClientHandler::DoLoadEnd "
                           << "Showing window for first time.";
  window->Show();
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
