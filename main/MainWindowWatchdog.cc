#include "main/MainWindowWatchdog.h"

#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "main/BrowserFrameWindow.h"
#include "main/ValidityCheck.h"

namespace nimbral {

void MainWindowWatchdog::Arm(int64_t limit_ms) {
  if (armed_) return;
  armed_ = true;
  std::weak_ptr<bool> alive = alive_;
  PostDelayedTask(
      ThreadId::kUI,
      [this, alive]() {
        if (alive.lock()) Check();
      },
      limit_ms);
}

void MainWindowWatchdog::Check() {
  BrowserFrameWindow* window = main_window_();
  if (!window || window->IsVisible() || !window->browser()) return;
  NIMBRAL_TRACE(kTraceApp) << "MainWindowWatchdog: the start page did not load in time; "
                           << "showing the offline page";
  window->browser()->GetMainFrame()->LoadURL(ValidityCheck::kOfflinePageUrl);
  window->Show();
}

}  // namespace nimbral
