#pragma once

#include <gio/gio.h>

#include <string>

namespace nimbral {

// The desktop portal's bus name, object and the interface of its requests.
inline constexpr char kDesktopPortalName[] = "org.freedesktop.portal.Desktop";
inline constexpr char kDesktopPortalPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kPortalRequestInterface[] = "org.freedesktop.portal.Request";

// The object path of the request the portal makes for a call given
// `handle_token`: its answer (the Request's Response signal) comes from there.
std::string PortalRequestPath(GDBusConnection* bus, const std::string& handle_token);

}  // namespace nimbral
