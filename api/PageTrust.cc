#include "api/PageTrust.h"

#include "api/AppObject.h"
#include "core/Log.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Url.h"

namespace nimbral {
namespace {

bool IsBlankUrl(const std::string& url) { return url.empty() || url.rfind("about:", 0) == 0; }

// One of the host's own pages: an `app:` page or the blank-window URL.
bool IsHostPage(const std::string& url) {
  if (url.rfind("app:", 0) == 0) return true;
  const std::string blank_window_url = AppObjectImpl::GetInstance()->blank_window_url().ToString();
  return !blank_window_url.empty() && url == blank_window_url;
}

// Whether `url` is a host page or passes the allow list, learning nothing.
bool IsAllowedWithoutLearning(const std::string& url) {
  if (IsHostPage(url)) return true;
  NavigationPolicyController& policy = AppObjectImpl::GetInstance()->navigation_policy();
  return !policy.IsEmpty() && policy.IsUrlAllowed(url, true);
}

// Whether a window opened by the page at `opener_url` may give its blank
// document the objects: only when the opener itself was trusted.
bool IsTrustedOpener(const std::string& opener_url) {
  return IsBlankUrl(opener_url) || IsAllowedWithoutLearning(opener_url);
}

bool SameOrigin(const std::string& a, const std::string& b) {
  UrlParts pa, pb;
  return ParseURL(a, &pa) && ParseURL(b, &pb) && pa.scheme == pb.scheme && pa.host == pb.host &&
         pa.port == pb.port;
}

// The web process reports the document it committed before the host's view
// shows the navigation: a page that has just left for another origin must not
// be judged by the address it left. Before anything is learned, a start page
// that moved within its own origin is still the start page.
bool ReportedDocumentAgrees(const ScriptFrame& frame) {
  const std::string& reported = frame.reported_url;
  if (reported == frame.url || IsBlankUrl(reported) || IsAllowedWithoutLearning(reported)) {
    return true;
  }
  return AppObjectImpl::GetInstance()->navigation_policy().IsEmpty() &&
         SameOrigin(reported, frame.url);
}

}  // namespace

bool IsTrustedPage(const ScriptFrame& frame) {
  if (!frame.IsMain()) return false;
  const std::string& url = frame.url;
  if (!ReportedDocumentAgrees(frame)) {
    NIMBRAL_TRACE(kTraceApp) << "IsTrustedPage no script objects for "
                             << UrlForLog(frame.reported_url) << " (the view shows "
                             << UrlForLog(url) << ")";
    return false;
  }
  // A new window's initial blank document: its objects carry over only to a
  // first document of the same origin (a new origin gets a new context, which
  // is checked on its own). Never learned into the allow list. Its opener can
  // reach it, so a window an untrusted page opened gets nothing. A window the
  // host has not placed yet is only known by its web process: the same holds.
  if (IsBlankUrl(url)) {
    if (frame.has_opener && !IsTrustedOpener(frame.opener_url)) {
      NIMBRAL_TRACE(kTraceApp) << "IsTrustedPage no script objects for a window opened by "
                               << UrlForLog(frame.opener_url);
      return false;
    }
    return true;
  }
  if (!frame.url_known_to_host) return false;
  if (IsHostPage(url)) return true;
  NavigationPolicyController& policy = AppObjectImpl::GetInstance()->navigation_policy();
  if (policy.IsEmpty()) {
    policy.AddUrl(url);
    return true;
  }
  if (policy.IsUrlAllowed(url, true)) return true;
  NIMBRAL_TRACE(kTraceApp) << "IsTrustedPage no script objects for " << UrlForLog(url);
  return false;
}

}  // namespace nimbral
