#include "main/ClientRequest.h"

#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"

namespace nimbral {

ClientRequest::ClientRequest(FrameWindowRegistry& windows, PageTrust& trust,
                             ExternalBrowser& external)
    : windows_(windows), trust_(trust), external_(external) {}

bool ClientRequest::OnBeforeBrowse(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                                   const std::string& url, NavigationType type, bool is_redirect) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << " ClientHandler::OnBeforeBrowse";
  if (!frame->IsMain()) return false;
  if (is_redirect) {
    trust_.Learn(JudgeRedirect(url));
    return false;
  }
  NIMBRAL_TRACE(kTraceApp) << "    URL:" << UrlForLog(url);
  switch (type) {
    case NavigationType::kOther:
      return OnOtherNavigation(browser, *frame, url);
    case NavigationType::kLinkClicked:
      if (trust_.AdmitNavigation(url, false)) return false;
      OpenExternally(url);
      return true;
    default:
      return false;
  }
}

bool ClientRequest::OnOtherNavigation(const std::shared_ptr<Browser>& browser, Frame& frame,
                                      const std::string& url) {
  BrowserFrameWindow* window = windows_.Find(browser->GetWindowHandle());
  if (!window || !window->HasNavBar()) return false;
  if (!frame.GetURL().empty()) {
    // Loads in place. Asking the window whether the person typed the address
    // uses up what was typed, so it is asked only for a non-empty address here.
    const TrustAnswer answer =
        JudgeLoadInPlace(url, !url.empty() && window->TakeTypedNavigation(url));
    if (answer.learns) {
      NIMBRAL_TRACE(kTraceApp) << "    Adding url to app domain (entered by url bar)";
      trust_.Learn(answer);
    }
    return false;
  }
  if (trust_.AdmitNavigation(url, false)) return false;
  NIMBRAL_TRACE(kTraceApp) << "    Not in this domain. Scheduling browser to close.";
  // Closed after the decision: closing runs the window's close callback in
  // the page, which cannot answer while its navigation waits to be decided.
  std::weak_ptr<Browser> weak = browser;
  PostTask(ThreadId::kUI, [weak]() {
    if (std::shared_ptr<Browser> closing = weak.lock()) closing->CloseBrowser();
  });
  OpenExternally(url);
  return true;
}

void ClientRequest::OpenExternally(const std::string& url) {
  ExternalBrowser* external = &external_;
  if (!PostTask(ThreadId::kFile, [external, url]() { external->OpenUrl(url); })) {
    NIMBRAL_LOG(kLogError) << "ClientRequest: no file thread to open a URL externally";
  }
}

}  // namespace nimbral
