#include "engine/gtk/WebProcessSandbox_gtk.h"

#include <glib.h>

#include "core/Log.h"

namespace nimbral {

std::string WebExtensionDirectory() {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  gchar* exe_dir = g_path_get_dirname(exe ? exe : ".");
  gchar* joined = g_build_filename(exe_dir, NIMBRAL_WEBEXT_DIR_RELATIVE, nullptr);
  gchar* canonical = g_canonicalize_filename(joined, nullptr);
  std::string result = canonical;
  g_free(canonical);
  g_free(joined);
  g_free(exe_dir);
  g_free(exe);
  return result;
}

bool WebProcessSandboxCanStart() {
  static int answer = -1;  // probed once per process
  if (answer >= 0) return answer == 1;
  // The same namespaces WebKitGTK asks bubblewrap for; no shell is involved.
  gchar* bwrap = g_find_program_in_path("bwrap");
  const gchar* argv[] = {bwrap ? bwrap : "bwrap",
                         "--ro-bind",
                         "/",
                         "/",
                         "--dev",
                         "/dev",
                         "--proc",
                         "/proc",
                         "--unshare-user-try",
                         "--unshare-pid",
                         "--unshare-net",
                         "--unshare-ipc",
                         "--die-with-parent",
                         "true",
                         nullptr};
  gint status = -1;
  GError* error = nullptr;
  gchar* err_text = nullptr;
  bool ran =
      bwrap && g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                            nullptr, nullptr, nullptr, &err_text, &status, &error);
  bool ok = ran && g_spawn_check_wait_status(status, nullptr);
  if (!ok) {
    std::string reason = !bwrap                    ? "bubblewrap (bwrap) is not installed"
                         : error                   ? error->message
                         : (err_text && *err_text) ? g_strchomp(err_text)
                                                   : "bubblewrap failed";
    NIMBRAL_LOG(kLogError) << "WebProcessSandbox: the web-process sandbox cannot start on this "
                              "machine ("
                           << reason << "); web pages run without it";
  }
  if (error) g_error_free(error);
  g_free(err_text);
  g_free(bwrap);
  answer = ok ? 1 : 0;
  return ok;
}

}  // namespace nimbral
