#include "platform/gtk/LogindShutdownWatcher_gtk.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

const char kLogindName[] = "org.freedesktop.login1";
const char kLogindPath[] = "/org/freedesktop/login1";
const char kManagerInterface[] = "org.freedesktop.login1.Manager";

}  // namespace

std::unique_ptr<ShutdownWatcher> CreateShutdownWatcher(SessionHandlers handlers) {
  return std::make_unique<LogindShutdownWatcherGtk>(std::move(handlers));
}

LogindShutdownWatcherGtk::LogindShutdownWatcherGtk(SessionHandlers handlers)
    : handlers_(std::move(handlers)), cancellable_(g_cancellable_new()) {}

LogindShutdownWatcherGtk::~LogindShutdownWatcherGtk() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  Release();
  if (bus_) {
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }
}

void LogindShutdownWatcherGtk::Start() {
  if (bus_ || g_cancellable_is_cancelled(cancellable_)) return;
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_, &LogindShutdownWatcherGtk::OnBusReady, this);
}

void LogindShutdownWatcherGtk::OnBusReady(GObject* source, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      NIMBRAL_LOG(kLogWarning) << "Logind: no system bus: " << error->message;
    }
    g_error_free(error);
    return;
  }
  auto* watcher = static_cast<LogindShutdownWatcherGtk*>(self);
  watcher->bus_ = bus;
  // Only logind itself may announce a shutdown: the bus resolves the
  // well-known name to its owner and drops the same signal from anyone else.
  watcher->subscription_ = g_dbus_connection_signal_subscribe(
      bus, kLogindName, kManagerInterface, "PrepareForShutdown", kLogindPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &LogindShutdownWatcherGtk::OnPrepareForShutdown, watcher, nullptr);
  watcher->ReadDelayMax();
  watcher->TakeLock();
}

void LogindShutdownWatcherGtk::TakeLock() {
  if (!bus_ || lock_fd_ >= 0 || taking_lock_) return;
  taking_lock_ = true;
  g_dbus_connection_call_with_unix_fd_list(
      bus_, kLogindName, kLogindPath, kManagerInterface, "Inhibit",
      g_variant_new("(ssss)", "shutdown", g_get_prgname() ? g_get_prgname() : "nimbral",
                    "Lets the web application finish before the system shuts down", "delay"),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, cancellable_,
      &LogindShutdownWatcherGtk::OnInhibitReply, this);
}

void LogindShutdownWatcherGtk::OnInhibitReply(GObject* source, GAsyncResult* result,
                                              gpointer self) {
  GUnixFDList* fds = nullptr;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds,
                                                                    result, &error);
  if (!reply) {
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      NIMBRAL_LOG(kLogWarning) << "Logind: no shutdown delay lock: " << error->message;
      static_cast<LogindShutdownWatcherGtk*>(self)->taking_lock_ = false;
    }
    g_error_free(error);
    return;
  }
  auto* watcher = static_cast<LogindShutdownWatcherGtk*>(self);
  watcher->taking_lock_ = false;
  gint32 index = -1;
  g_variant_get(reply, "(h)", &index);
  g_variant_unref(reply);
  int fd = fds ? g_unix_fd_list_get(fds, index, nullptr) : -1;
  if (fds) g_object_unref(fds);
  if (fd < 0) return;
  if (watcher->lock_fd_ >= 0) close(watcher->lock_fd_);
  watcher->lock_fd_ = fd;
}

void LogindShutdownWatcherGtk::ReadDelayMax() {
  g_dbus_connection_call(bus_, kLogindName, kLogindPath, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kManagerInterface, "InhibitDelayMaxUSec"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                         &LogindShutdownWatcherGtk::OnDelayMaxReply, this);
}

void LogindShutdownWatcherGtk::OnDelayMaxReply(GObject* source, GAsyncResult* result,
                                               gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    g_error_free(error);  // an older logind: keep the default
    return;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) {
    guint64 usec = g_variant_get_uint64(value);
    if (usec > 0) static_cast<LogindShutdownWatcherGtk*>(self)->delay_max_usec_ = usec;
  }
  g_variant_unref(value);
  g_variant_unref(reply);
}

void LogindShutdownWatcherGtk::OnPrepareForShutdown(GDBusConnection* bus, const gchar* sender,
                                                    const gchar* path, const gchar* interface,
                                                    const gchar* signal, GVariant* parameters,
                                                    gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean starting = FALSE;
  g_variant_get(parameters, "(b)", &starting);
  static_cast<LogindShutdownWatcherGtk*>(self)->ShutdownAnnounced(starting);
}

void LogindShutdownWatcherGtk::ShutdownAnnounced(bool starting) {
  NIMBRAL_TRACE(kTraceApp) << "Logind: PrepareForShutdown " << (starting ? "true" : "false");
  if (!starting) {
    if (delay_source_) g_source_remove(delay_source_);
    delay_source_ = 0;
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
  NIMBRAL_LOG(kLogWarning) << "Logind: the page did not finish in time; shutdown goes ahead";
  watcher->Release();
  return G_SOURCE_REMOVE;
}

void LogindShutdownWatcherGtk::Release() {
  if (delay_source_) g_source_remove(delay_source_);
  delay_source_ = 0;
  if (lock_fd_ >= 0) close(lock_fd_);
  lock_fd_ = -1;
}

}  // namespace nimbral
