#pragma once

#include <functional>
#include <memory>

namespace nimbral {

// What the system tells the application about its end.
struct SessionHandlers {
  // The system is shutting down; the application should terminate. While
  // the handshake runs, the shutdown waits (for a bounded time).
  std::function<void()> ending;
  // A shutdown announced earlier was called off.
  std::function<void()> ending_cancelled;
};

// The system's shutdown announcements (logind on Linux): a delay lock is held
// while the host runs, so that a shutdown waits for its termination.
class ShutdownWatcher {
 public:
  virtual ~ShutdownWatcher() = default;
  // Connects without blocking; the lock and the announcements follow later.
  virtual void Start() = 0;
  // Drops the delay lock.
  virtual void Release() = 0;
};

// This platform's watcher; only the executable links it.
std::unique_ptr<ShutdownWatcher> CreateShutdownWatcher(SessionHandlers handlers);

}  // namespace nimbral
