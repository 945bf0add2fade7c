#include "platform/gtk/ApplicationSession_gtk.h"

#include "core/Log.h"
#include "platform/gtk/SessionBus_gtk.h"

namespace nimbral {
namespace {

// How long a logout waits for the termination handshake; a page that keeps
// refusing must not hold the session open for ever.
const guint kLogoutDelaySeconds = 10;

}  // namespace

std::unique_ptr<ApplicationSession> CreateApplicationSession(const std::string& application_id,
                                                             SessionHandlers handlers) {
  return std::make_unique<ApplicationSessionGtk>(application_id, std::move(handlers));
}

ApplicationSessionGtk::ApplicationSessionGtk(const std::string& application_id,
                                             SessionHandlers handlers)
    : application_id_(application_id), handlers_(std::move(handlers)) {}

ApplicationSessionGtk::~ApplicationSessionGtk() {
  ReleaseSessionEnd();
  if (application_) {
    g_signal_handlers_disconnect_by_data(application_, this);
    g_object_unref(application_);
  }
}

bool ApplicationSessionGtk::RegisterPrimaryInstance() {
  if (application_ || !SessionBusAvailable()) return true;
  application_ = gtk_application_new(application_id_.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_object_set(application_, "register-session", TRUE, nullptr);
  g_signal_connect(application_, "activate", G_CALLBACK(&ApplicationSessionGtk::OnActivate), this);
  g_signal_connect(application_, "query-end", G_CALLBACK(&ApplicationSessionGtk::OnQueryEnd), this);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application_), nullptr, &error)) {
    NIMBRAL_LOG(kLogWarning) << "ApplicationSession: running without a single instance: "
                             << (error ? error->message : "unknown error");
    g_clear_error(&error);
    return true;
  }
  if (g_application_get_is_remote(G_APPLICATION(application_))) {
    g_application_activate(G_APPLICATION(application_));
    // The activation is a bus message: make sure it has left before we end.
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_));
    if (bus) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return false;
  }
  g_application_hold(G_APPLICATION(application_));
  return true;
}

void ApplicationSessionGtk::ReleaseSessionEnd() {
  if (end_delay_source_) g_source_remove(end_delay_source_);
  end_delay_source_ = 0;
  if (application_ && logout_cookie_) gtk_application_uninhibit(application_, logout_cookie_);
  logout_cookie_ = 0;
}

void ApplicationSessionGtk::OnActivate(GApplication* application, gpointer self) {
  auto* session = static_cast<ApplicationSessionGtk*>(self);
  if (session->handlers_.activated) session->handlers_.activated();
}

void ApplicationSessionGtk::OnQueryEnd(GtkApplication* application, gpointer self) {
  auto* session = static_cast<ApplicationSessionGtk*>(self);
  if (!session->logout_cookie_) {
    session->logout_cookie_ = gtk_application_inhibit(
        application, nullptr, GTK_APPLICATION_INHIBIT_LOGOUT, "Closing the conversations");
  }
  if (!session->end_delay_source_) {
    session->end_delay_source_ =
        g_timeout_add_seconds(kLogoutDelaySeconds, &ApplicationSessionGtk::OnEndDelayOver, self);
  }
  if (session->handlers_.ending) session->handlers_.ending();
}

gboolean ApplicationSessionGtk::OnEndDelayOver(gpointer self) {
  auto* session = static_cast<ApplicationSessionGtk*>(self);
  session->end_delay_source_ = 0;
  session->ReleaseSessionEnd();
  return G_SOURCE_REMOVE;
}

}  // namespace nimbral
