#pragma once

#include <functional>
#include <memory>
#include <string>

namespace nimbral {

// What the desktop tells the application about its session: another launch
// of the program, and the end of the session (logout, restart, shutdown).
struct SessionHandlers {
  // Another launch asked this one to come forward.
  std::function<void()> activated;
  // The session is ending; the application should terminate. While the
  // handshake runs, the end waits (for a bounded time).
  std::function<void()> ending;
  // An ending announced earlier was called off.
  std::function<void()> ending_cancelled;
};

// The application's registration with the desktop session (the session bus).
class ApplicationSession {
 public:
  virtual ~ApplicationSession() = default;
  // Registers the single instance. False when another instance already runs:
  // it has been asked to come forward and this launch should end. Without a
  // session bus the host runs on its own and the answer is true.
  virtual bool RegisterPrimaryInstance() = 0;
  // The termination has finished: the session's end need wait no longer.
  virtual void ReleaseSessionEnd() = 0;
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

// The implementations of this platform; only the executable links them.
std::unique_ptr<ApplicationSession> CreateApplicationSession(const std::string& application_id,
                                                             SessionHandlers handlers);
std::unique_ptr<ShutdownWatcher> CreateShutdownWatcher(SessionHandlers handlers);

}  // namespace nimbral
