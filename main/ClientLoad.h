#pragma once

#include "engine/Client.h"
#include "main/FrameWindowRegistry.h"

namespace nimbral {

class ClientNotifications;

// Page loading: logs load start and end, shows a frame window when its main
// frame has loaded a page, and supplies the pages of failed loads. UI thread.
class ClientLoad : public LoadHandler {
 public:
  explicit ClientLoad(FrameWindowRegistry& windows);
  // Told of the notification page's loads.
  void set_notifications(ClientNotifications* notifications) { notifications_ = notifications; }

  void OnLoadStart(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame) override;
  void OnLoadEnd(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                 int http_status) override;
  bool OnLoadError(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame, int error_code,
                   const std::string& failed_url, std::string* error_text) override;

 private:
  void DoLoadEnd(Browser& browser, Frame& frame);

  FrameWindowRegistry& windows_;
  ClientNotifications* notifications_ = nullptr;
};

}  // namespace nimbral
