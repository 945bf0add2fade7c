#pragma once

#include "engine/Client.h"
#include "main/FrameWindowRegistry.h"

namespace nimbral {

// Page presentation: the frame window's title follows the page title. UI thread.
class ClientDisplay : public DisplayHandler {
 public:
  explicit ClientDisplay(FrameWindowRegistry& windows);

  void OnTitleChange(std::shared_ptr<Browser> browser, const std::string& title) override;

 private:
  FrameWindowRegistry& windows_;
};

}  // namespace nimbral
