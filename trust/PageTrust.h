#pragma once

#include <string>

#include "bridge/host/CefString.h"
#include "trust/NavigationPolicyController.h"
#include "trust/TrustRules.h"

namespace nimbral {

// The host's trust state and the one place that changes it: the navigation
// allow list and the blank-window URL. The rules (trust/TrustRules.h) read
// `facts()` and only answer; the verbs below are the only writers: `Learn`
// applies what a rule's answer says to learn, `LearnUrl` and `ForgetUrl` are
// the page's own `app.addInternalUrl` and `app.removeInternalUrl`, and the
// `Admit` verbs judge and learn in one step. One per process, UI thread.
class PageTrust {
 public:
  static PageTrust* GetInstance();

  TrustFacts facts() const { return TrustFacts{allow_list_, blank_window_url_.ToString()}; }
  const NavigationPolicyController& allow_list() const { return allow_list_; }
  const CefString& blank_window_url() const { return blank_window_url_; }
  void set_blank_window_url(const CefString& url) { blank_window_url_ = url; }

  // Adds what `answer` says to learn to the allow list.
  void Learn(const TrustAnswer& answer);
  void LearnUrl(const std::string& url);
  void ForgetUrl(const std::string& url);

  // Learns what `answer` says and tells whether it allows.
  bool Admit(const TrustAnswer& answer);
  // JudgeNavigation, then learns what it says.
  bool AdmitNavigation(const std::string& url, bool prefix_mode);
  // JudgePage, then learns what it says: whether a new script context gets
  // the host's objects.
  bool AdmitPage(const ScriptFrame& frame);

  void ResetForTesting();

 private:
  PageTrust() = default;

  NavigationPolicyController allow_list_;
  CefString blank_window_url_;
};

}  // namespace nimbral
