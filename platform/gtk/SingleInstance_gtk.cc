#include "platform/gtk/SingleInstance_gtk.h"

#include <sys/stat.h>

#include <vector>

#include "core/Log.h"
#include "core/NimbralSwitches.h"

namespace nimbral {

SingleInstanceGtk::SingleInstanceGtk(std::string application_id)
    : application_id_(std::move(application_id)) {}

SingleInstanceGtk::~SingleInstanceGtk() {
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
  handlers_ = std::move(handlers);
  application_ = g_application_new(application_id_.c_str(), G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(application_, "open", G_CALLBACK(&SingleInstanceGtk::OnOpen), this);
  g_signal_connect(application_, "activate", G_CALLBACK(&SingleInstanceGtk::OnActivate), this);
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
    // A file made from an unknown scheme keeps the text exactly as given.
    std::vector<GFile*> files;
    for (const std::string& url : urls) files.push_back(g_file_new_for_uri(url.c_str()));
    g_application_open(application_, files.data(), static_cast<gint>(files.size()), "");
    for (GFile* file : files) g_object_unref(file);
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

void SingleInstanceGtk::OnActivate(GApplication*, gpointer data) {
  auto* self = static_cast<SingleInstanceGtk*>(data);
  if (self->handlers_.activate) self->handlers_.activate();
}

std::unique_ptr<SingleInstance> CreateSingleInstance(const std::string& application_id) {
  return std::make_unique<SingleInstanceGtk>(application_id);
}

}  // namespace nimbral
