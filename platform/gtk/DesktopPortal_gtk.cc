#include "platform/gtk/DesktopPortal_gtk.h"

namespace nimbral {

std::string PortalRequestPath(GDBusConnection* bus, const std::string& handle_token) {
  std::string sender = g_dbus_connection_get_unique_name(bus) + 1;  // without ':'
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kDesktopPortalPath) + "/request/" + sender + "/" + handle_token;
}

}  // namespace nimbral
