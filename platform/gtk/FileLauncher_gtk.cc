#include <gio/gio.h>

#include <string>

#include "core/NimbralSwitches.h"
#include "platform/FileLauncher.h"

namespace nimbral {
namespace {

const char kFileManager[] = "org.freedesktop.FileManager1";
const char kFileManagerPath[] = "/org/freedesktop/FileManager1";

std::string FileUri(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  std::string result = uri ? uri : "";
  g_free(uri);
  g_object_unref(file);
  return result;
}

void OnLaunched(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    NIMBRAL_LOG(kLogError) << "Cannot open the downloaded file: " << error->message;
    g_error_free(error);
  }
}

void LaunchDefault(const std::string& uri) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, &OnLaunched, nullptr);
}

// The file manager's answer; without one on the bus, the folder opens in the
// user's application for folders.
void OnShown(GObject* source, GAsyncResult* result, gpointer data) {
  auto* folder_uri = static_cast<std::string*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_unref(reply);
  } else {
    NIMBRAL_TRACE(kTraceApp) << "No file manager on the bus (" << error->message
                             << "); opening the folder";
    g_error_free(error);
    LaunchDefault(*folder_uri);
  }
  delete folder_uri;
}

class FileLauncherGtk : public FileLauncher {
 public:
  void Open(const std::string& path) override { LaunchDefault(FileUri(path)); }

  void ShowInFolder(const std::string& path) override {
    gchar* folder = g_path_get_dirname(path.c_str());
    auto* folder_uri = new std::string(FileUri(folder));
    g_free(folder);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
      LaunchDefault(*folder_uri);
      delete folder_uri;
      return;
    }
    const gchar* uris[] = {nullptr, nullptr};
    std::string uri = FileUri(path);
    uris[0] = uri.c_str();
    g_dbus_connection_call(bus, kFileManager, kFileManagerPath, kFileManager, "ShowItems",
                           g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                           nullptr, &OnShown, folder_uri);
    g_object_unref(bus);
  }
};

}  // namespace

std::unique_ptr<FileLauncher> CreateFileLauncher() { return std::make_unique<FileLauncherGtk>(); }

}  // namespace nimbral
