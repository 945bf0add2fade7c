#include "engine/gtk/NetError_gtk.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "engine/Client.h"

namespace nimbral {
namespace {

int FromIoError(int code) {
  switch (code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
      return kNetErrorConnectionRefused;
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
      return kNetErrorAddressUnreachable;
    case G_IO_ERROR_TIMED_OUT:
      return kNetErrorConnectionTimedOut;
    case G_IO_ERROR_HOST_NOT_FOUND:
      return kNetErrorNameNotResolved;
    case G_IO_ERROR_CANCELLED:
      return kNetErrorAborted;
    case G_IO_ERROR_NOT_FOUND:
      return kNetErrorFileNotFound;
  }
  return kNetErrorFailed;
}

int FromWebKitNetworkError(int code) {
  switch (code) {
    case WEBKIT_NETWORK_ERROR_CANCELLED:
      return kNetErrorAborted;
    case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
      return kNetErrorUnknownUrlScheme;
    case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST:
      return kNetErrorFileNotFound;
  }
  return kNetErrorFailed;
}

}  // namespace

int NetErrorFromGError(const GError* error) {
  if (!error) return kNetErrorFailed;
  if (error->domain == G_RESOLVER_ERROR) return kNetErrorNameNotResolved;
  if (error->domain == G_IO_ERROR) return FromIoError(error->code);
  if (error->domain == WEBKIT_NETWORK_ERROR) return FromWebKitNetworkError(error->code);
  return kNetErrorFailed;
}

bool IsIgnorableLoadError(const GError* error) {
  if (!error) return false;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return true;
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return true;
  }
  return g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

}  // namespace nimbral
