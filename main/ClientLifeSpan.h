#pragma once

#include <functional>

#include "engine/Client.h"
#include "main/FrameWindowRegistry.h"
#include "main/MainBrowserRecord.h"
#include "main/NotificationBrowserRecord.h"
#include "main/PopupPolicy.h"

namespace nimbral {

class ClientNotifications;

// Browser creation and closing: lets the popup policy decide about windows
// pages open, gives each browser to its frame window and keeps the
// main-browser record. Closing the main browser is reported through
// `on_main_closed`. UI thread.
class ClientLifeSpan : public LifeSpanHandler {
 public:
  ClientLifeSpan(FrameWindowRegistry& windows, MainBrowserRecord& main_browser, PopupPolicy& popups,
                 std::function<void()> on_main_closed,
                 NotificationBrowserRecord* notification_browser = nullptr);

  bool OnBeforePopup(std::shared_ptr<Browser> parent, const std::string& target_url,
                     const PopupFeatures& features, WindowInfo* info) override;
  void OnAfterCreated(std::shared_ptr<Browser> browser) override;
  void OnBeforeClose(std::shared_ptr<Browser> browser) override;
  // Keeps the notification browser's record.
  void set_notifications(ClientNotifications* notifications) { notifications_ = notifications; }

 private:
  FrameWindowRegistry& windows_;
  MainBrowserRecord& main_browser_;
  PopupPolicy& popups_;
  std::function<void()> on_main_closed_;
  ClientNotifications* notifications_ = nullptr;
  NotificationBrowserRecord* notification_browser_;
};

}  // namespace nimbral
