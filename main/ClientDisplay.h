#pragma once

#include "engine/Client.h"
#include "main/FrameWindowRegistry.h"

namespace nimbral {

// Page presentation: the frame window's title follows the page title, its
// navigation bar the main frame's address and the history. UI thread.
class ClientDisplay : public DisplayHandler {
 public:
  explicit ClientDisplay(FrameWindowRegistry& windows);

  void OnTitleChange(std::shared_ptr<Browser> browser, const std::string& title) override;
  void OnAddressChange(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                       const std::string& url) override;
  void OnNavStateChange(std::shared_ptr<Browser> browser, bool can_go_back,
                        bool can_go_forward) override;

 private:
  FrameWindowRegistry& windows_;
};

}  // namespace nimbral
