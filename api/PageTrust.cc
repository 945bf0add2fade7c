#include "api/PageTrust.h"

#include "api/AppObject.h"
#include "core/Log.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

bool IsBlankUrl(const std::string& url) { return url.empty() || url.rfind("about:", 0) == 0; }

}  // namespace

bool IsTrustedPage(const ScriptFrame& frame) {
  if (!frame.IsMain()) return false;
  const std::string& url = frame.url;
  // A window the host has not placed yet (a new popup) is only known by its
  // web process: it is trusted while it shows a blank document, see below.
  if (!frame.url_known_to_host) return IsBlankUrl(url);
  if (url.rfind("app:", 0) == 0) return true;
  AppObjectImpl* app = AppObjectImpl::GetInstance();
  const std::string blank_window_url = app->blank_window_url().ToString();
  if (!blank_window_url.empty() && url == blank_window_url) return true;
  // A new window's initial blank document: its objects carry over only to a
  // first document of the same origin (a new origin gets a new context, which
  // is checked on its own). Never learned into the allow list.
  if (IsBlankUrl(url)) return true;
  NavigationPolicyController& policy = app->navigation_policy();
  if (policy.IsEmpty()) {
    policy.AddUrl(url);
    return true;
  }
  if (policy.IsUrlAllowed(url, true)) return true;
  NIMBRAL_TRACE(kTraceApp) << "IsTrustedPage no script objects for " << UrlForLog(url);
  return false;
}

}  // namespace nimbral
