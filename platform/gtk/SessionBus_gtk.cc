#include "platform/gtk/SessionBus_gtk.h"

#include <glib.h>
#include <unistd.h>

namespace nimbral {

bool SessionBusAvailable() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  gchar* socket = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
  bool present = access(socket, F_OK) == 0;
  g_free(socket);
  return present;
}

}  // namespace nimbral
