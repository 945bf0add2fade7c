#pragma once

#include "platform/SessionEnd.h"
#include "platform/gtk/Logind_gtk.h"

namespace nimbral {

// Shutdown through logind: holds a "shutdown" delay inhibitor while the host
// runs and reports PrepareForShutdown. Once a shutdown is announced the lock
// is kept at most for logind's own maximum delay, so a page that refuses to
// quit never blocks the shutdown. Asynchronous throughout. UI thread.
class LogindShutdownWatcherGtk : public ShutdownWatcher {
 public:
  explicit LogindShutdownWatcherGtk(SessionHandlers handlers);
  ~LogindShutdownWatcherGtk() override;

  void Start() override;
  void Release() override;

 private:
  static gboolean OnDelayOver(gpointer self);
  void TakeLock();
  void ShutdownAnnounced(bool starting);
  void StopDelayTimer();

  SessionHandlers handlers_;
  LogindClient logind_;
  int lock_fd_ = -1;
  bool taking_lock_ = false;
  guint delay_source_ = 0;
  guint64 delay_max_usec_ = 5 * G_USEC_PER_SEC;  // logind's default
};

}  // namespace nimbral
