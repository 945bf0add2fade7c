#pragma once

#include <gio/gio.h>

#include "platform/SessionEnd.h"

namespace nimbral {

// logind on the system bus: holds a "shutdown" delay inhibitor while the host
// runs and reports PrepareForShutdown. Once a shutdown is announced the lock
// is kept at most for logind's own maximum delay. Everything is asynchronous,
// so start-up never waits for the system bus. UI thread.
class LogindShutdownWatcherGtk : public ShutdownWatcher {
 public:
  explicit LogindShutdownWatcherGtk(SessionHandlers handlers);
  ~LogindShutdownWatcherGtk() override;

  void Start() override;
  void Release() override;

 private:
  static void OnBusReady(GObject* source, GAsyncResult* result, gpointer self);
  static void OnInhibitReply(GObject* source, GAsyncResult* result, gpointer self);
  static void OnDelayMaxReply(GObject* source, GAsyncResult* result, gpointer self);
  static void OnPrepareForShutdown(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                   const gchar* interface, const gchar* signal,
                                   GVariant* parameters, gpointer self);
  static gboolean OnDelayOver(gpointer self);

  void TakeLock();
  void ReadDelayMax();
  void ShutdownAnnounced(bool starting);

  SessionHandlers handlers_;
  GCancellable* cancellable_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  int lock_fd_ = -1;
  bool taking_lock_ = false;
  guint delay_source_ = 0;
  guint64 delay_max_usec_ = 5 * G_USEC_PER_SEC;  // logind's default
};

}  // namespace nimbral
