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

}  // namespace nimbral
