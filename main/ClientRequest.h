#pragma once

#include "engine/Client.h"
#include "main/FrameWindowRegistry.h"
#include "platform/ExternalBrowser.h"
#include "trust/PageTrust.h"

namespace nimbral {

// Where main-frame navigations may go, by the trust rules: a clicked link
// outside the allow list opens in the default web browser instead; a server
// redirect is trusted and its target learned; a URL typed into a window's
// navigation bar is learned too. UI thread.
class ClientRequest : public RequestHandler {
 public:
  ClientRequest(FrameWindowRegistry& windows, PageTrust& trust, ExternalBrowser& external);

  bool OnBeforeBrowse(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                      const std::string& url, NavigationType type, bool is_redirect) override;

 private:
  bool OnOtherNavigation(const std::shared_ptr<Browser>& browser, Frame& frame,
                         const std::string& url);
  void OpenExternally(const std::string& url);

  FrameWindowRegistry& windows_;
  PageTrust& trust_;
  ExternalBrowser& external_;
};

}  // namespace nimbral
