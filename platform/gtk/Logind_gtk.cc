#include "platform/gtk/Logind_gtk.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <memory>

#include "core/Log.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

const char kLogindName[] = "org.freedesktop.login1";
const char kLogindPath[] = "/org/freedesktop/login1";
const char kManagerInterface[] = "org.freedesktop.login1.Manager";
// logind answers at once; the limit only matters for a hung bus.
const int kCallTimeoutMs = 25000;

struct InhibitCall {
  std::function<void(int)> done;
};

void OnInhibitReply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<InhibitCall> call(static_cast<InhibitCall*>(data));
  GUnixFDList* fds = nullptr;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), &fds,
                                                                    result, &error);
  int fd = -1;
  if (reply) {
    gint32 handle = -1;
    g_variant_get(reply, "(h)", &handle);
    if (fds && handle >= 0 && handle < g_unix_fd_list_get_length(fds)) {
      fd = g_unix_fd_list_get(fds, handle, &error);
    }
    g_variant_unref(reply);
  }
  if (fds) g_object_unref(fds);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (fd < 0 && !cancelled) {
    NIMBRAL_TRACE(kTraceApp) << "LogindClient::Inhibit failed: "
                             << (error ? error->message : "no descriptor");
  }
  g_clear_error(&error);
  if (cancelled) return;  // the client is gone
  if (call->done) {
    call->done(fd);
  } else if (fd >= 0) {
    close(fd);
  }
}

struct DelayMaxCall {
  std::function<void(guint64)> done;
};

void OnDelayMaxReply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<DelayMaxCall> call(static_cast<DelayMaxCall*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;  // the client is gone
  }
  g_clear_error(&error);
  guint64 usec = 0;
  if (reply) {
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) usec = g_variant_get_uint64(value);
    g_variant_unref(value);
    g_variant_unref(reply);
  }
  if (call->done) call->done(usec);
}

}  // namespace

LogindClient::LogindClient() : cancellable_(g_cancellable_new()) {}

LogindClient::~LogindClient() {
  g_cancellable_cancel(cancellable_);
  if (connection_) {
    for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, id);
    g_object_unref(connection_);
  }
  g_object_unref(cancellable_);
}

void LogindClient::Connect(std::function<void(bool)> done) {
  connect_done_ = std::move(done);
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_, &LogindClient::OnBusReady, this);
}

void LogindClient::OnBusReady(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_finish(result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;  // the client is gone
  }
  auto* self = static_cast<LogindClient*>(data);
  if (!connection) {
    NIMBRAL_TRACE(kTraceApp) << "LogindClient::Connect no system bus: "
                             << (error ? error->message : "unknown error");
  }
  g_clear_error(&error);
  self->connection_ = connection;
  if (connection) self->Subscribe();
  if (self->connect_done_) self->connect_done_(connection != nullptr);
}

void LogindClient::Subscribe() {
  for (const char* signal : {"PrepareForSleep", "PrepareForShutdown"}) {
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        connection_, kLogindName, kManagerInterface, signal, kLogindPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &LogindClient::OnSignal, this, nullptr));
  }
}

void LogindClient::OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* signal, GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean start = FALSE;
  g_variant_get(parameters, "(b)", &start);
  auto* self = static_cast<LogindClient*>(data);
  const std::function<void(bool)>& handler = g_str_equal(signal, "PrepareForSleep")
                                                 ? self->on_prepare_for_sleep_
                                                 : self->on_prepare_for_shutdown_;
  if (handler) handler(start != FALSE);
}

void LogindClient::set_prepare_for_sleep_handler(std::function<void(bool)> handler) {
  on_prepare_for_sleep_ = std::move(handler);
}

void LogindClient::set_prepare_for_shutdown_handler(std::function<void(bool)> handler) {
  on_prepare_for_shutdown_ = std::move(handler);
}

void LogindClient::Inhibit(const std::string& what, const std::string& who, const std::string& why,
                           const std::string& mode, std::function<void(int)> done) {
  if (!connection_) {
    if (done) done(-1);
    return;
  }
  g_dbus_connection_call_with_unix_fd_list(
      connection_, kLogindName, kLogindPath, kManagerInterface, "Inhibit",
      g_variant_new("(ssss)", what.c_str(), who.c_str(), why.c_str(), mode.c_str()),
      G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, cancellable_,
      &OnInhibitReply, new InhibitCall{std::move(done)});
}

void LogindClient::GetInhibitDelayMax(std::function<void(guint64)> done) {
  if (!connection_) {
    if (done) done(0);
    return;
  }
  g_dbus_connection_call(connection_, kLogindName, kLogindPath, "org.freedesktop.DBus.Properties",
                         "Get", g_variant_new("(ss)", kManagerInterface, "InhibitDelayMaxUSec"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                         cancellable_, &OnDelayMaxReply, new DelayMaxCall{std::move(done)});
}

}  // namespace nimbral
