#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace nimbral {

class BrowserFrameWindow;

// The main window stays hidden until its first page has loaded. A start
// page that never loads nor fails (WebKit refuses some ports without a load
// error; a server may hang) would leave the person with no window at all:
// after a bounded time the window shows the offline page instead. UI thread.
class MainWindowWatchdog {
 public:
  static constexpr int64_t kFirstLoadLimitMs = 20000;

  // `main_window` answers the main frame window, or nullptr once it is gone.
  explicit MainWindowWatchdog(std::function<BrowserFrameWindow*()> main_window)
      : main_window_(std::move(main_window)) {}

  // Called when the main window has been created.
  void Arm(int64_t limit_ms = kFirstLoadLimitMs);
  // The limit is over: shows the offline page unless the window is visible.
  void Check();

 private:
  std::function<BrowserFrameWindow*()> main_window_;
  bool armed_ = false;
  // The pending check holds it weakly: the watchdog may go first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nimbral
