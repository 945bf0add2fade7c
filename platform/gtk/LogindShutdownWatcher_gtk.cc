#include "platform/gtk/LogindShutdownWatcher_gtk.h"

#include <unistd.h>

#include "core/Log.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

const char kWhy[] = "Lets the web application finish before the system shuts down";

}  // namespace

std::unique_ptr<ShutdownWatcher> CreateShutdownWatcher(SessionHandlers handlers) {
  return std::make_unique<LogindShutdownWatcherGtk>(std::move(handlers));
}

LogindShutdownWatcherGtk::LogindShutdownWatcherGtk(SessionHandlers handlers)
    : handlers_(std::move(handlers)) {}

LogindShutdownWatcherGtk::~LogindShutdownWatcherGtk() { Release(); }

void LogindShutdownWatcherGtk::Start() {
  logind_.set_prepare_for_shutdown_handler([this](bool starting) { ShutdownAnnounced(starting); });
  logind_.Connect([this](bool connected) {
    if (!connected) return;
    logind_.GetInhibitDelayMax([this](guint64 usec) {
      if (usec > 0) delay_max_usec_ = usec;
    });
    TakeLock();
  });
}

void LogindShutdownWatcherGtk::TakeLock() {
  if (lock_fd_ >= 0 || taking_lock_ || !logind_.connected()) return;
  taking_lock_ = true;
  const char* who = g_get_prgname() ? g_get_prgname() : "nimbral";
  logind_.Inhibit("shutdown", who, kWhy, "delay", [this](int fd) {
    taking_lock_ = false;
    if (fd < 0) return;
    if (lock_fd_ >= 0) close(lock_fd_);
    lock_fd_ = fd;
  });
}

void LogindShutdownWatcherGtk::ShutdownAnnounced(bool starting) {
  NIMBRAL_TRACE(kTraceApp) << "LogindShutdownWatcher: PrepareForShutdown "
                           << (starting ? "true" : "false");
  if (!starting) {
    StopDelayTimer();
    TakeLock();
    if (handlers_.ending_cancelled) handlers_.ending_cancelled();
    return;
  }
  if (!delay_source_ && lock_fd_ >= 0) {
    guint ms = static_cast<guint>(MIN(delay_max_usec_ / 1000, G_MAXUINT));
    delay_source_ = g_timeout_add(ms, &LogindShutdownWatcherGtk::OnDelayOver, this);
  }
  if (handlers_.ending) handlers_.ending();
}

gboolean LogindShutdownWatcherGtk::OnDelayOver(gpointer self) {
  auto* watcher = static_cast<LogindShutdownWatcherGtk*>(self);
  watcher->delay_source_ = 0;
  NIMBRAL_LOG(kLogWarning) << "LogindShutdownWatcher: the page did not finish in time; "
                           << "the shutdown goes ahead";
  watcher->Release();
  return G_SOURCE_REMOVE;
}

void LogindShutdownWatcherGtk::StopDelayTimer() {
  if (delay_source_) g_source_remove(delay_source_);
  delay_source_ = 0;
}

void LogindShutdownWatcherGtk::Release() {
  StopDelayTimer();
  if (lock_fd_ >= 0) close(lock_fd_);
  lock_fd_ = -1;
}

}  // namespace nimbral
