#pragma once

#include <functional>

#include "engine/Client.h"
#include "main/FrameWindowRegistry.h"
#include "main/MainBrowserRecord.h"

namespace nimbral {

// Browser creation and closing: gives each browser to its frame window and
// keeps the main-browser record. Closing the main browser ends the
// application through `on_main_closed`. UI thread.
class ClientLifeSpan : public LifeSpanHandler {
 public:
  ClientLifeSpan(FrameWindowRegistry& windows, MainBrowserRecord& main_browser,
                 std::function<void()> on_main_closed);

  void OnAfterCreated(std::shared_ptr<Browser> browser) override;
  void OnBeforeClose(std::shared_ptr<Browser> browser) override;

 private:
  FrameWindowRegistry& windows_;
  MainBrowserRecord& main_browser_;
  std::function<void()> on_main_closed_;
};

}  // namespace nimbral
