#pragma once

#include "engine/Client.h"
#include "main/FrameWindowRegistry.h"
#include "main/NavigationGate.h"
#include "platform/ExternalBrowser.h"

namespace nimbral {

// Where main-frame navigations may go. A clicked link outside the allow
// list opens in the default web browser instead; a server redirect is
// trusted and its target added to the list; a URL typed into a window's
// navigation bar is added too. UI thread.
class ClientRequest : public RequestHandler {
 public:
  ClientRequest(FrameWindowRegistry& windows, NavigationGate& gate, ExternalBrowser& external);

  bool OnBeforeBrowse(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                      const std::string& url, NavigationType type, bool is_redirect) override;

 private:
  bool OnOtherNavigation(const std::shared_ptr<Browser>& browser, Frame& frame,
                         const std::string& url);
  void OpenExternally(const std::string& url);

  FrameWindowRegistry& windows_;
  NavigationGate& gate_;
  ExternalBrowser& external_;
};

}  // namespace nimbral
