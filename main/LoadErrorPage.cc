#include "main/LoadErrorPage.h"

#include "core/XmlEscape.h"
#include "engine/Client.h"

namespace nimbral {
namespace {

const char kExpiredFormPage[] =
    "<html><head><title>Expired Form Data</title></head><body><h1>Expired Form Data</h1><h2>Your "
    "form request has expired. Click reload to re-submit the form data.</h2></body></html>";
const char kOfflineRedirectPage[] =
    "<html><body><script>document.location='app://nonet/content.html'</script></body></html>";

bool IsNetworkUnavailable(int error_code) {
  switch (error_code) {
    case kNetErrorConnectionRefused:
    case kNetErrorNameNotResolved:
    case kNetErrorInternetDisconnected:
    case kNetErrorAddressUnreachable:
    case kNetErrorConnectionTimedOut:
      return true;
  }
  return false;
}

}  // namespace

std::string LoadErrorPageText(bool is_main_frame, int error_code, const std::string& failed_url) {
  if (!is_main_frame) return " ";
  if (error_code == kNetErrorCacheMiss) return kExpiredFormPage;
  if (IsNetworkUnavailable(error_code)) return kOfflineRedirectPage;
  // The URL comes from outside: escaped so that it shows as text.
  return "<html><head><title>Load Failed</title></head><body><h1>Load Failed</h1><h2>Load of URL " +
         XmlEscape(failed_url) + " failed with error code " + std::to_string(error_code) +
         ".</h2></body></html>";
}

}  // namespace nimbral
