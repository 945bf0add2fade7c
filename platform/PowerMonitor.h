#pragma once

#include <memory>

namespace nimbral {

// Sleep and wake notifications of the session's power manager, and the delay
// lock that lets the host finish its work before the machine sleeps. UI thread
// only.
class PowerMonitor {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    // Once, after Start: the power manager can be reached (true) or not.
    virtual void OnPowerMonitorReady(bool available) = 0;
    // The machine is about to sleep (true) or has woken up (false).
    virtual void OnPrepareForSleep(bool going_to_sleep) = 0;
  };

  virtual ~PowerMonitor() = default;
  // Connects without blocking; the observer (not owned, outlives the monitor)
  // is called on the UI thread.
  virtual void Start(Observer* observer) = 0;
  // Takes one sleep delay lock, unless one is held or being taken.
  virtual void HoldSleepDelay() = 0;
  // Gives the lock back: the machine may sleep now.
  virtual void ReleaseSleepDelay() = 0;
};

// The power manager of this platform (logind). Defined by the platform
// implementation, so only the executable links it.
std::unique_ptr<PowerMonitor> CreatePowerMonitor();

}  // namespace nimbral
