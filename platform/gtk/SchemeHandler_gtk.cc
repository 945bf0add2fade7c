#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <string>

#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "platform/SingleInstance.h"

namespace nimbral {
namespace {

// The handler the user's own mimeapps.list names for `type`, or "".
std::string ExplicitDefault(const std::string& type) {
  std::string path = std::string(g_get_user_config_dir()) + "/mimeapps.list";
  GKeyFile* file = g_key_file_new();
  std::string handler;
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    gchar* value = g_key_file_get_string(file, "Default Applications", type.c_str(), nullptr);
    if (value) {
      handler = value;
      g_free(value);
    }
  }
  g_key_file_free(file);
  // The value is a list; the first entry counts.
  return handler.substr(0, handler.find(';'));
}

}  // namespace

bool RegisterDefaultSchemeHandler(const std::string& scheme, const std::string& desktop_id) {
  GDesktopAppInfo* ours = g_desktop_app_info_new(desktop_id.c_str());
  if (!ours) {
    NIMBRAL_TRACE(kTraceApp) << "SchemeHandler: desktop entry " << desktop_id << " not installed";
    return false;
  }
  const std::string type = "x-scheme-handler/" + scheme;
  bool registered = ExplicitDefault(type) == desktop_id;
  if (!registered) {
    GAppInfo* current = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    // No handler, or ours only because nothing else claims the scheme: make
    // it the explicit default, which every desktop's URL opener reads.
    bool free_to_take = !current || g_strcmp0(g_app_info_get_id(current), desktop_id.c_str()) == 0;
    if (current) g_object_unref(current);
    GError* error = nullptr;
    registered =
        free_to_take && g_app_info_set_as_default_for_type(G_APP_INFO(ours), type.c_str(), &error);
    if (error) {
      NIMBRAL_TRACE(kTraceApp) << "SchemeHandler: " << error->message;
      g_error_free(error);
    }
  }
  g_object_unref(ours);
  return registered;
}

}  // namespace nimbral
