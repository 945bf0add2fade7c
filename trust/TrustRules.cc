#include "trust/TrustRules.h"

#include "core/Log.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Url.h"

namespace nimbral {
namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

TrustAnswer Refused() { return TrustAnswer{}; }
TrustAnswer Allowed() { return TrustAnswer{true, std::nullopt}; }
TrustAnswer AllowedAndLearned(const std::string& url) { return TrustAnswer{true, url}; }

bool IsBlankWindowUrl(const std::string& url, const std::string& blank_window_url) {
  return !blank_window_url.empty() && url == blank_window_url;
}

// A host page or on the list, learning nothing.
bool IsAllowedWithoutLearning(const TrustFacts& facts, const std::string& url) {
  if (IsHostPage(url, facts.blank_window_url)) return true;
  return !facts.allow_list.IsEmpty() && facts.allow_list.IsUrlAllowed(url, true);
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
bool ReportedDocumentAgrees(const TrustFacts& facts, const ScriptFrame& frame) {
  const std::string& reported = frame.reported_url;
  if (reported == frame.url || IsBlankUrl(reported) || IsAllowedWithoutLearning(facts, reported)) {
    return true;
  }
  return facts.allow_list.IsEmpty() && SameOrigin(reported, frame.url);
}

}  // namespace

bool IsHostPage(const std::string& url, const std::string& blank_window_url) {
  return StartsWith(url, "app:") || IsBlankWindowUrl(url, blank_window_url);
}

bool IsBrowserPage(const std::string& url) {
  return StartsWith(url, "chrome-devtools:") || StartsWith(url, "about:");
}

bool IsInternalUrl(const std::string& url) { return StartsWith(url, "app:") || IsBrowserPage(url); }

bool IsBlankUrl(const std::string& url) { return url.empty() || StartsWith(url, "about:"); }

TrustAnswer JudgeNavigation(const TrustFacts& facts, const std::string& url, bool prefix_mode) {
  if (url.empty() || IsHostPage(url, facts.blank_window_url) || IsBrowserPage(url)) {
    return Allowed();
  }
  if (facts.allow_list.IsEmpty()) return AllowedAndLearned(url);
  return TrustAnswer{facts.allow_list.IsUrlAllowed(url, prefix_mode), std::nullopt};
}

TrustAnswer JudgeRedirect(const std::string& url) { return AllowedAndLearned(url); }

TrustAnswer JudgeLoadInPlace(const std::string& url, bool typed) {
  return typed && !url.empty() ? AllowedAndLearned(url) : Allowed();
}

TrustAnswer JudgePopup(const TrustFacts& facts, const std::string& url, bool menubar_visible) {
  if (url.empty() || !menubar_visible) return Allowed();
  return JudgeNavigation(facts, url, false);
}

TrustAnswer JudgeNotificationOrigin(const TrustFacts& facts, const std::string& origin) {
  return JudgeNavigation(facts, origin, true);
}

std::vector<std::string> NotificationOrigins(const NavigationPolicyController& allow_list,
                                             const std::string& start_url) {
  std::vector<std::string> origins;
  if (allow_list.IsEmpty()) {
    UrlParts parts;
    if (ParseURL(start_url, &parts)) {
      origins.push_back(parts.scheme + "://" + parts.host +
                        (parts.port.empty() ? "" : ":" + parts.port));
    }
    return origins;
  }
  for (const std::string& path : allow_list.paths()) {
    std::string host = path.substr(0, path.find('/'));
    for (const char* scheme : {"http://", "https://"}) {
      std::string origin = scheme + host;
      if (allow_list.IsUrlAllowed(origin, true)) origins.push_back(origin);
    }
  }
  return origins;
}

bool JudgeOpener(const TrustFacts& facts, const std::string& opener_url) {
  return IsBlankUrl(opener_url) || IsAllowedWithoutLearning(facts, opener_url);
}

bool KnownFrameUrl(bool view_known, const std::string& view_url, const std::string& reported_url,
                   bool reported_was_approved, std::string* url) {
  if (!(view_known && view_url == reported_url) && reported_was_approved) {
    *url = reported_url;
    return true;
  }
  if (view_known) *url = view_url;
  return view_known;
}

TrustAnswer JudgePage(const TrustFacts& facts, const ScriptFrame& frame) {
  if (!frame.IsMain()) return Refused();
  const std::string& url = frame.url;
  if (!ReportedDocumentAgrees(facts, frame)) {
    NIMBRAL_TRACE(kTraceApp) << "IsTrustedPage no script objects for "
                             << UrlForLog(frame.reported_url) << " (the view shows "
                             << UrlForLog(url) << ")";
    return Refused();
  }
  // A new window's initial blank document: its objects carry over only to a
  // first document of the same origin (a new origin gets a new context, which
  // is checked on its own). Never learned into the allow list. Its opener can
  // reach it, so a window an untrusted page opened gets nothing. A window the
  // host has not placed yet is only known by its web process: the same holds.
  if (IsBlankUrl(url)) {
    if (frame.has_opener && !JudgeOpener(facts, frame.opener_url)) {
      NIMBRAL_TRACE(kTraceApp) << "IsTrustedPage no script objects for a window opened by "
                               << UrlForLog(frame.opener_url);
      return Refused();
    }
    return Allowed();
  }
  if (!frame.url_known_to_host) return Refused();
  if (IsHostPage(url, facts.blank_window_url)) return Allowed();
  if (facts.allow_list.IsEmpty()) return AllowedAndLearned(url);
  if (facts.allow_list.IsUrlAllowed(url, true)) return Allowed();
  NIMBRAL_TRACE(kTraceApp) << "IsTrustedPage no script objects for " << UrlForLog(url);
  return Refused();
}

}  // namespace nimbral
