#pragma once

#include <string>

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

  TrustFacts facts() const;
  const NavigationPolicyController& allow_list() const { return allow_list_; }
  // Kept as the page gave it (UTF-16), so that it reads back unchanged.
  const std::u16string& blank_window_url() const { return blank_window_url_; }
  void set_blank_window_url(std::u16string url) { blank_window_url_ = std::move(url); }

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
  std::u16string blank_window_url_;
};

}  // namespace nimbral
