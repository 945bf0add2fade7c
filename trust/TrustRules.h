#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/ScriptFrame.h"
#include "trust/NavigationPolicyController.h"

namespace nimbral {

// Every rule about which pages the host trusts, side by side. Each rule is a
// function of explicit inputs: it answers and changes nothing. What a rule
// says the allow list should learn is applied by PageTrust::Learn.

// What the rules read: the allow list and the blank-window URL
// (`app.blankWindowUrl`; empty while unset).
struct TrustFacts {
  const NavigationPolicyController& allow_list;
  std::string blank_window_url;
};

// A rule's answer: whether the page or navigation may go ahead inside the
// host, and the URL the allow list learns from it (none: nothing).
struct TrustAnswer {
  bool allowed = false;
  std::optional<std::string> learns;
};

// The host's own pages: its `app:` pages and the blank-window URL.
bool IsHostPage(const std::string& url, const std::string& blank_window_url);
// The browser's own pages ("about:", "chrome-devtools:"): they load inside the
// host without the allow list, but they are no host page.
bool IsBrowserPage(const std::string& url);
// An `app:` page or a browser page: never a site of the web application.
bool IsInternalUrl(const std::string& url);
// A blank document: no address, or an "about:" one.
bool IsBlankUrl(const std::string& url);

// A navigation inside a window (a clicked link, a window's first page).
// Empty, host and browser pages go ahead and are never learned; while the
// list is empty the URL goes ahead and is learned; otherwise the list decides
// (in prefix mode a parent directory of an entry passes too). Not allowed: the
// URL belongs in the default web browser.
TrustAnswer JudgeNavigation(const TrustFacts& facts, const std::string& url, bool prefix_mode);
// A server redirect of a main frame: it goes ahead and its target is learned.
TrustAnswer JudgeRedirect(const std::string& url);
// A main frame that already shows a page loads `url` in place: it goes ahead,
// and only an address typed into the window's URL field is learned (a page's
// script cannot make another origin trusted by going there).
TrustAnswer JudgeLoadInPlace(const std::string& url, bool typed);
// A window a page opens stays in the host unless it looks like a full browser
// window (visible menu bar) on a site outside the list.
TrustAnswer JudgePopup(const TrustFacts& facts, const std::string& url, bool menubar_visible);
// Whether a page of `origin` may show notifications without asking.
TrustAnswer JudgeNotificationOrigin(const TrustFacts& facts, const std::string& origin);
// The origins whose pages may show notifications: those of the list's hosts
// (http and https, as far as the list allows them), or the start URL's while
// the list is empty.
std::vector<std::string> NotificationOrigins(const NavigationPolicyController& allow_list,
                                             const std::string& start_url);
// Whether the blank document of a window that the page at `opener_url` opened
// may have the objects: the opener can reach it, so only when the opener is a
// blank page, a host page or on the list.
bool JudgeOpener(const TrustFacts& facts, const std::string& opener_url);
// Which address the host believes for a main frame whose web process reports
// `reported_url`: the view's when it agrees; the reported one when the host
// let the page go there (the view may not show the navigation yet); else the
// view's. False (and `url` untouched) when the host knows neither.
bool KnownFrameUrl(bool view_known, const std::string& view_url, const std::string& reported_url,
                   bool reported_was_approved, std::string* url);
// Whether a script context gets the host's objects: only a main frame whose
// address the host knows (see KnownFrameUrl) and whose reported document
// agrees with it, when it is a host page, a blank document (of a trusted
// opener, if any) or on the list. While the list is empty, the first such
// page (the start page) is learned.
TrustAnswer JudgePage(const TrustFacts& facts, const ScriptFrame& frame);

}  // namespace nimbral
