#pragma once

#include "engine/Client.h"
#include "main/FrameWindowRegistry.h"
#include "main/NotificationBrowserRecord.h"
#include "main/TestScriptInjector.h"
#include "main/ValidityCheck.h"

namespace nimbral {

class ClientNotifications;

// Page loading: logs load start and end, checks the main page's validity
// identifier, shows a frame window when its main frame has loaded a page,
// runs the test script, records the notification page's browser and
// supplies the pages of failed loads. UI thread.
class ClientLoad : public LoadHandler {
 public:
  ClientLoad(FrameWindowRegistry& windows, NotificationBrowserRecord& notification_browser,
             std::string validity_id);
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
  NotificationBrowserRecord& notification_browser_;
  ValidityCheck validity_;
  TestScriptInjector test_script_;
};

}  // namespace nimbral
