#include "platform/gtk/SingleInstance_gtk.h"

#include <sys/stat.h>

#include <vector>

#include "core/Log.h"
#include "core/NimbralSwitches.h"

namespace nimbral {

SingleInstanceGtk::SingleInstanceGtk(std::string application_id)
    : application_id_(std::move(application_id)) {}

namespace {

// How long a logout waits for the termination handshake: a page that keeps
// refusing must not hold the session open for ever.
const guint kLogoutDelaySeconds = 10;

// A later launch hands its links over through this action: an array of byte
// strings carries every link exactly as given (any bytes but NUL), all of one
// launch in one message, so the running instance takes them in call order.
// A file made from a link would be re-encoded by the VFS on the way.
const char kOpenLinksAction[] = "open-links";

}  // namespace

SingleInstanceGtk::~SingleInstanceGtk() {
  ReleaseSessionEnd();
  if (application_) g_object_unref(application_);
}

// A session bus is there when its address is given or the user's runtime
// folder has the standard socket. Anything else would make GLib start a bus
// of its own through X11 autolaunch, which outlives the program.
bool SingleInstanceGtk::SessionBusConfigured() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  std::string socket_path = std::string(runtime) + "/bus";
  struct stat info;
  return stat(socket_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

SingleInstance::Role SingleInstanceGtk::Claim(const std::vector<std::string>& urls,
                                              Handlers handlers) {
  if (!SessionBusConfigured() || !g_application_id_is_valid(application_id_.c_str())) {
    NIMBRAL_TRACE(kTraceApp) << "SingleInstance: no session bus, running as a lone instance";
    return Role::kLone;
  }
  // A GtkApplication opens the display when it registers (and ends the
  // process when there is none).
  if (!gtk_init_check(nullptr, nullptr)) return Role::kLone;
  handlers_ = std::move(handlers);
  application_ =
      G_APPLICATION(gtk_application_new(application_id_.c_str(), G_APPLICATION_HANDLES_OPEN));
  g_object_set(application_, "register-session", TRUE, nullptr);
  g_signal_connect(application_, "query-end", G_CALLBACK(&SingleInstanceGtk::OnQueryEnd), this);
  g_signal_connect(application_, "open", G_CALLBACK(&SingleInstanceGtk::OnOpen), this);
  g_signal_connect(application_, "activate", G_CALLBACK(&SingleInstanceGtk::OnActivate), this);
  GSimpleAction* open_links =
      g_simple_action_new(kOpenLinksAction, G_VARIANT_TYPE_BYTESTRING_ARRAY);
  g_signal_connect(open_links, "activate", G_CALLBACK(&SingleInstanceGtk::OnOpenLinks), this);
  g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(open_links));
  g_object_unref(open_links);
  GError* error = nullptr;
  if (!g_application_register(application_, nullptr, &error)) {
    NIMBRAL_LOG(kLogWarning) << "SingleInstance: cannot register on the session bus ("
                             << (error ? error->message : "unknown error")
                             << "), running as a lone instance";
    g_clear_error(&error);
    g_clear_object(&application_);
    return Role::kLone;
  }
  if (!g_application_get_is_remote(application_)) return Role::kPrimary;
  HandOver(urls);
  return Role::kRemote;
}

void SingleInstanceGtk::HandOver(const std::vector<std::string>& urls) {
  if (urls.empty()) {
    g_application_activate(application_);
  } else {
    std::vector<const gchar*> links;
    for (const std::string& url : urls) links.push_back(url.c_str());
    links.push_back(nullptr);
    g_action_group_activate_action(G_ACTION_GROUP(application_), kOpenLinksAction,
                                   g_variant_new_bytestring_array(links.data(), -1));
  }
  // The calls above only queue their messages; they must leave before exit.
  if (GDBusConnection* bus = g_application_get_dbus_connection(application_)) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
}

void SingleInstanceGtk::OnOpen(GApplication*, GFile** files, gint count, gchar*, gpointer data) {
  auto* self = static_cast<SingleInstanceGtk*>(data);
  std::vector<std::string> urls;
  for (gint i = 0; i < count; ++i) {
    gchar* uri = g_file_get_uri(files[i]);
    urls.push_back(uri ? uri : "");
    g_free(uri);
  }
  if (self->handlers_.open) self->handlers_.open(urls);
}

void SingleInstanceGtk::OnOpenLinks(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto* self = static_cast<SingleInstanceGtk*>(data);
  if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_BYTESTRING_ARRAY)) return;
  gsize count = 0;
  const gchar** links = g_variant_get_bytestring_array(parameter, &count);
  std::vector<std::string> urls(links, links + count);
  g_free(links);
  if (self->handlers_.open) self->handlers_.open(urls);
}

void SingleInstanceGtk::OnActivate(GApplication*, gpointer data) {
  auto* self = static_cast<SingleInstanceGtk*>(data);
  if (self->handlers_.activate) self->handlers_.activate();
}

void SingleInstanceGtk::SetSessionEndHandler(std::function<void()> handler) {
  on_session_end_ = std::move(handler);
}

void SingleInstanceGtk::ReleaseSessionEnd() {
  if (session_end_delay_) g_source_remove(session_end_delay_);
  session_end_delay_ = 0;
  if (application_ && logout_cookie_) {
    gtk_application_uninhibit(GTK_APPLICATION(application_), logout_cookie_);
  }
  logout_cookie_ = 0;
}

void SingleInstanceGtk::OnQueryEnd(GtkApplication* application, gpointer data) {
  auto* self = static_cast<SingleInstanceGtk*>(data);
  NIMBRAL_TRACE(kTraceApp) << "SingleInstance: the session is ending";
  if (!self->logout_cookie_) {
    self->logout_cookie_ = gtk_application_inhibit(
        application, nullptr, GTK_APPLICATION_INHIBIT_LOGOUT, "Closing the conversations");
  }
  if (!self->session_end_delay_) {
    self->session_end_delay_ =
        g_timeout_add_seconds(kLogoutDelaySeconds, &SingleInstanceGtk::OnSessionEndDelayOver, self);
  }
  if (self->on_session_end_) self->on_session_end_();
}

gboolean SingleInstanceGtk::OnSessionEndDelayOver(gpointer data) {
  auto* self = static_cast<SingleInstanceGtk*>(data);
  self->session_end_delay_ = 0;
  self->ReleaseSessionEnd();
  return G_SOURCE_REMOVE;
}

std::unique_ptr<SingleInstance> CreateSingleInstance(const std::string& application_id) {
  return std::make_unique<SingleInstanceGtk>(application_id);
}

}  // namespace nimbral
