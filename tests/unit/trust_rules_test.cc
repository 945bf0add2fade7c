#include "trust/TrustRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nimbral {
namespace {

// What a rule said, as one text ("allowed", "refused", an address, a list of
// origins), and what the allow list is to learn from it.
struct Said {
  std::string answer;
  std::optional<std::string> learns;
};
// One rule with all its inputs but the facts.
using Ask = std::function<Said(const TrustFacts&)>;

Said Verdict(const TrustAnswer& answer) {
  return {answer.allowed ? "allowed" : "refused", answer.learns};
}

Ask Navigation(std::string url, bool prefix_mode = false) {
  return [=](const TrustFacts& f) { return Verdict(JudgeNavigation(f, url, prefix_mode)); };
}
Ask Redirect(std::string url) {
  return [=](const TrustFacts&) { return Verdict(JudgeRedirect(url)); };
}
Ask LoadInPlace(std::string url, bool typed) {
  return [=](const TrustFacts&) { return Verdict(JudgeLoadInPlace(url, typed)); };
}
Ask Popup(std::string url, bool menubar_visible) {
  return [=](const TrustFacts& f) { return Verdict(JudgePopup(f, url, menubar_visible)); };
}
Ask NotificationOrigin(std::string origin) {
  return [=](const TrustFacts& f) { return Verdict(JudgeNotificationOrigin(f, origin)); };
}
Ask Origins(std::string start_url) {
  return [=](const TrustFacts& f) {
    std::string joined;
    for (const std::string& origin : NotificationOrigins(f.allow_list, start_url)) {
      joined += (joined.empty() ? "" : " ") + origin;
    }
    return Said{joined, std::nullopt};
  };
}
Ask Opener(std::string opener_url) {
  return [=](const TrustFacts& f) {
    return Verdict(TrustAnswer{JudgeOpener(f, opener_url), std::nullopt});
  };
}
// The view's address (empty: no view), the reported one, whether the host approved it.
Ask FrameAddress(std::string view_url, std::string reported, bool approved) {
  return [=](const TrustFacts&) {
    std::string url;
    bool known = KnownFrameUrl(!view_url.empty(), view_url, reported, approved, &url);
    return Said{known ? url : "unknown", std::nullopt};
  };
}
Ask Page(ScriptFrame frame) {
  return [=](const TrustFacts& f) { return Verdict(JudgePage(f, frame)); };
}

// A main frame at `url` as the host knows it, with the document its web
// process reports (default: the same).
ScriptFrame Main(const std::string& url, const std::string& reported = "", bool known = true) {
  ScriptFrame frame;
  frame.is_main = true;
  frame.url = url;
  frame.reported_url = reported.empty() ? url : reported;
  frame.url_known_to_host = known;
  return frame;
}
ScriptFrame Sub(const std::string& url) {
  ScriptFrame frame = Main(url);
  frame.is_main = false;
  return frame;
}
// A new window's blank document, opened by the page at `opener_url`.
ScriptFrame OpenedBy(const std::string& opener_url) {
  ScriptFrame frame = Main("about:blank");
  frame.has_opener = true;
  frame.opener_url = opener_url;
  return frame;
}

const std::vector<std::string> kEmpty;
const std::vector<std::string> kChat = {"chat.example/app"};
const std::string kBlank = "https://blank.example/w";
const std::string kStart = "http://chat.example/app/";
const std::string kOut = "https://elsewhere.example/page";
const std::string kDevTools = "chrome-devtools://devtools/x.html";
const std::nullopt_t kNone = std::nullopt;

struct Case {
  const char* rule;
  std::vector<std::string> list;  // the allow list's domain-paths
  std::string blank_window_url;
  Ask ask;
  std::string answer;
  std::optional<std::string> learns;  // what the allow list is to learn
};

TEST(TrustRulesTest, EveryRuleSideBySide) {
  const Case cases[] = {
      // Navigation inside a window (links, a window's first page): host and
      // browser pages pass unlearned, an empty list learns the first site,
      // then the list decides; refused links go to the default web browser.
      {"navigation: no address", kEmpty, "", Navigation(""), "allowed", kNone},
      {"navigation: blank page", kEmpty, "", Navigation("about:blank"), "allowed", kNone},
      {"navigation: app page", kEmpty, "", Navigation("app://nonet/x.html"), "allowed", kNone},
      {"navigation: browser page", kChat, "", Navigation(kDevTools), "allowed", kNone},
      {"navigation: blank-window URL", kChat, kBlank, Navigation(kBlank), "allowed", kNone},
      {"navigation: beside it", kChat, kBlank, Navigation(kBlank + "x"), "refused", kNone},
      {"navigation: first site", kEmpty, "", Navigation(kStart), "allowed", kStart},
      {"navigation: on the list", kChat, "", Navigation(kStart + "sub/x"), "allowed", kNone},
      {"navigation: host in capitals", kChat, "", Navigation("http://CHAT.example/app/"), "allowed",
       kNone},
      {"external link: off the list", kChat, "", Navigation(kOut), "refused", kNone},
      {"navigation: parent, exact", kChat, "", Navigation("http://chat.example/"), "refused",
       kNone},
      {"navigation: parent, prefix", kChat, "", Navigation("http://chat.example/", true), "allowed",
       kNone},
      // Redirects and loads in a window that already shows a page.
      {"redirect", kChat, "", Redirect(kOut), "allowed", kOut},
      {"typed navigation", kChat, "", LoadInPlace(kOut, true), "allowed", kOut},
      {"script navigation", kChat, "", LoadInPlace(kOut, false), "allowed", kNone},
      {"typed, no address", kChat, "", LoadInPlace("", true), "allowed", kNone},
      // Windows pages open; refused ones go to the default web browser.
      {"popup: full window off the list", kChat, "", Popup(kOut, true), "refused", kNone},
      {"popup: without menu bar", kChat, "", Popup(kOut, false), "allowed", kNone},
      {"popup: blank window", kChat, "", Popup("", true), "allowed", kNone},
      {"popup: full window on the list", kChat, "", Popup(kStart, true), "allowed", kNone},
      {"popup: first site", kEmpty, "", Popup(kOut, true), "allowed", kOut},
      // Notification origins.
      {"notification: the list's host", kChat, "", NotificationOrigin("http://chat.example"),
       "allowed", kNone},
      {"notification: elsewhere", kChat, "", NotificationOrigin("http://else.example"), "refused",
       kNone},
      {"notification: first site", kEmpty, "", NotificationOrigin("http://chat.example"), "allowed",
       "http://chat.example"},
      {"notification origins: the list's", kChat, "", Origins("http://start.example/"),
       "http://chat.example https://chat.example", kNone},
      {"notification origins: the start URL's", kEmpty, "", Origins("http://Chat.example:81/a/"),
       "http://chat.example:81", kNone},
      {"notification origins: none", kEmpty, "", Origins(""), "", kNone},
      // Openers of new windows: a question only, also while the list is empty.
      {"opener: blank page", kChat, "", Opener("about:blank"), "allowed", kNone},
      {"opener: app page", kChat, "", Opener("app://nonet/index.html"), "allowed", kNone},
      {"opener: on the list", kChat, "", Opener(kStart + "room"), "allowed", kNone},
      {"opener: off the list", kChat, "", Opener(kOut), "refused", kNone},
      {"opener: empty list", kEmpty, "", Opener(kOut), "refused", kNone},
      // Which address the host believes for a main frame.
      {"frame address: the view agrees", kEmpty, "", FrameAddress(kStart, kStart, false), kStart,
       kNone},
      {"frame address: approved, view behind", kEmpty, "", FrameAddress(kStart, kOut, true), kOut,
       kNone},
      {"frame address: view behind", kEmpty, "", FrameAddress(kStart, kOut, false), kStart, kNone},
      {"frame address: approved, no view", kEmpty, "", FrameAddress("", kOut, true), kOut, kNone},
      {"frame address: unknown", kEmpty, "", FrameAddress("", kOut, false), "unknown", kNone},
      // Which script contexts get the host's objects.
      {"page: start page", kEmpty, "", Page(Main(kStart + "?t=1")), "allowed", kStart + "?t=1"},
      {"page: start page moved in its origin", kEmpty, "", Page(Main(kStart, kStart + "i.html")),
       "allowed", kStart},
      {"page: start page left its origin", kEmpty, "", Page(Main(kStart, kOut)), "refused", kNone},
      {"page: blank document", kEmpty, "", Page(Main("about:blank")), "allowed", kNone},
      {"page: window not placed yet", kChat, "", Page(Main("", "", false)), "allowed", kNone},
      {"page: on the list", kChat, "", Page(Main(kStart + "other.html")), "allowed", kNone},
      {"page: off the list", kChat, "", Page(Main(kOut)), "refused", kNone},
      {"page: app page", kChat, "", Page(Main("app://nonet/index.html")), "allowed", kNone},
      {"page: blank-window URL", kChat, kBlank, Page(Main(kBlank)), "allowed", kNone},
      {"page: a browser page is no host page", kChat, "", Page(Main(kDevTools)), "refused", kNone},
      {"page: sub-frame", kChat, "", Page(Sub(kStart)), "refused", kNone},
      {"page: the web process's word only", kChat, "", Page(Main(kStart, "", false)), "refused",
       kNone},
      {"page: reported document elsewhere", kChat, "", Page(Main(kStart, kOut)), "refused", kNone},
      {"page: reported document on the list", kChat, "", Page(Main("about:blank", kStart)),
       "allowed", kNone},
      {"blank window: trusted opener", kChat, "", Page(OpenedBy(kStart)), "allowed", kNone},
      {"blank window: outside opener", kChat, "", Page(OpenedBy(kOut)), "refused", kNone},
      {"blank window: outside opener, empty list", kEmpty, "", Page(OpenedBy(kOut)), "refused",
       kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    NavigationPolicyController list;
    for (const std::string& path : c.list) list.AddPath(path);
    const Said said = c.ask(TrustFacts{list, c.blank_window_url});
    EXPECT_EQ(said.answer, c.answer);
    EXPECT_EQ(said.learns, c.learns);
    // Rules only answer: the list is as it was.
    EXPECT_EQ(list.paths(), std::set<std::string>(c.list.begin(), c.list.end()));
  }
}

}  // namespace
}  // namespace nimbral
