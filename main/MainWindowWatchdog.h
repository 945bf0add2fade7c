#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace nimbral {

class BrowserFrameWindow;

// The main window shows its page when the first load ends. Until then the
// person sees something at once: a second after launch the window appears
// with a native stand-in. A start page that never loads nor fails (WebKit
// refuses some ports without a load error; a server may hang) would leave the
// stand-in for good: after a bounded time the window shows the offline page
// instead. UI thread.
class MainWindowWatchdog {
 public:
  static constexpr int64_t kFirstLoadLimitMs = 20000;
  static constexpr int64_t kPlaceholderAfterLaunchMs = 1000;

  // What is left of kPlaceholderAfterLaunchMs now (0 when it is over).
  static int64_t PlaceholderDelayMs();

  // `main_window` answers the main frame window, or nullptr once it is gone.
  explicit MainWindowWatchdog(std::function<BrowserFrameWindow*()> main_window)
      : main_window_(std::move(main_window)) {}

  // Called when the main window has been created.
  void Arm(int64_t limit_ms = kFirstLoadLimitMs, int64_t placeholder_ms = PlaceholderDelayMs());
  // The limit is over: shows the offline page unless a page is shown.
  void Check();
  // Shows the stand-in unless a page is shown.
  void ShowPlaceholder();

 private:
  std::function<BrowserFrameWindow*()> main_window_;
  static constexpr int kPlaceholderRetries = 100;
  static constexpr int64_t kPlaceholderRetryMs = 50;

  bool armed_ = false;
  int placeholder_retries_ = 0;
  // The pending check holds it weakly: the watchdog may go first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nimbral
