#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "api/EventObject.h"
#include "platform/PowerMonitor.h"

namespace nimbral {

// Turns the desktop's sleep and wake notifications and opened `ulo:` URLs into
// page events. Sleep is a handshake: while awake one sleep delay lock is held;
// before sleep the page hears "system.sleep" (1) and the lock is kept until the
// page answers with system.readyToSleep(); after wake it hears (0) and a new
// lock is taken. URL events wait in a queue until a page first listens for
// "app.oncommand" (a link that starts the program is never lost). UI thread.
class PDSystemListener : public PowerMonitor::Observer, public EventHooks {
 public:
  // How events reach the pages: FireEvent by default.
  using EventRaiser = std::function<void(const char* name, int32_t value, const std::string& data)>;

  // The process's listener, created on first use; it installs itself as the
  // events object's hooks.
  static PDSystemListener* GetInstance();

  explicit PDSystemListener(EventRaiser raiser);
  ~PDSystemListener() override;
  PDSystemListener(const PDSystemListener&) = delete;
  PDSystemListener& operator=(const PDSystemListener&) = delete;

  // Starts power events through `monitor` (connects in the background).
  void StartPowerEvents(std::unique_ptr<PowerMonitor> monitor);
  // The page's acknowledgement of the pending sleep; nothing when none is pending.
  void ReadyToSleep();
  // An opened URL of the program's scheme, exactly as given.
  void OnUrlEvent(const std::string& url);

  // EventHooks: a page listens for "app.oncommand"; queued URLs follow.
  void ScriptIsReadyForEvents() override;
  // PowerMonitor::Observer.
  void OnPowerMonitorReady(bool available) override;
  void OnPrepareForSleep(bool going_to_sleep) override;

  bool sleep_pending() const { return sleep_pending_; }
  bool ready_for_url_events() const { return ready_for_url_events_; }
  size_t queued_url_events() const { return url_event_queue_.size(); }

  // A fresh process-wide listener (tests).
  static void ResetForTesting(EventRaiser raiser = nullptr);

 private:
  EventRaiser raise_;
  std::unique_ptr<PowerMonitor> power_;
  bool sleep_pending_ = false;
  bool ready_for_url_events_ = false;
  std::deque<std::string> url_event_queue_;
};

}  // namespace nimbral
