#include "main/MainWindowWatchdog.h"

#include <algorithm>

#include "core/LaunchClock.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "main/BrowserFrameWindow.h"
#include "main/ValidityCheck.h"

namespace nimbral {

int64_t MainWindowWatchdog::PlaceholderDelayMs() {
  return std::max<int64_t>(0, kPlaceholderAfterLaunchMs - MillisecondsSinceLaunch());
}

void MainWindowWatchdog::Arm(int64_t limit_ms, int64_t placeholder_ms) {
  if (armed_) return;
  armed_ = true;
  std::weak_ptr<bool> alive = alive_;
  PostDelayedTask(
      ThreadId::kUI,
      [this, alive]() {
        if (alive.lock()) ShowPlaceholder();
      },
      placeholder_ms);
  PostDelayedTask(
      ThreadId::kUI,
      [this, alive]() {
        if (alive.lock()) Check();
      },
      limit_ms);
}

void MainWindowWatchdog::ShowPlaceholder() {
  BrowserFrameWindow* window = main_window_();
  if (!window) {
    // The browser joins its window a moment after it was asked for.
    if (++placeholder_retries_ > kPlaceholderRetries) return;
    std::weak_ptr<bool> alive = alive_;
    PostDelayedTask(
        ThreadId::kUI,
        [this, alive]() {
          if (alive.lock()) ShowPlaceholder();
        },
        kPlaceholderRetryMs);
    return;
  }
  if (window->has_shown_page()) return;
  NIMBRAL_TRACE(kTraceApp) << "MainWindowWatchdog: the start page is still loading; "
                           << "showing the window with a placeholder";
  window->ShowPlaceholder();
}

void MainWindowWatchdog::Check() {
  BrowserFrameWindow* window = main_window_();
  if (!window || !window->browser() || window->has_shown_page()) return;
  if (window->IsVisible() && !window->IsShowingPlaceholder()) return;
  NIMBRAL_TRACE(kTraceApp) << "MainWindowWatchdog: the start page did not load in time; "
                           << "showing the offline page";
  window->browser()->GetMainFrame()->LoadURL(ValidityCheck::kOfflinePageUrl);
  window->Show();
}

}  // namespace nimbral
