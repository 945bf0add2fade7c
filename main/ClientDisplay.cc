#include "main/ClientDisplay.h"

#include "engine/Tasks.h"

namespace nimbral {

ClientDisplay::ClientDisplay(FrameWindowRegistry& windows) : windows_(windows) {}

void ClientDisplay::OnTitleChange(std::shared_ptr<Browser> browser, const std::string& title) {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (BrowserFrameWindow* window = windows_.Find(browser->GetWindowHandle())) {
    window->SetTitle(title);
  }
}

void ClientDisplay::OnAddressChange(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                                    const std::string& url) {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (!frame || !frame->IsMain()) return;
  if (BrowserFrameWindow* window = windows_.Find(browser->GetWindowHandle())) window->SetURL(url);
}

void ClientDisplay::OnNavStateChange(std::shared_ptr<Browser> browser, bool can_go_back,
                                     bool can_go_forward) {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (BrowserFrameWindow* window = windows_.Find(browser->GetWindowHandle())) {
    window->OnNavBarStateChange((can_go_back ? 1 : 0) | (can_go_forward ? 2 : 0));
  }
}

}  // namespace nimbral
