#include "trust/PageTrust.h"

#include "bridge/protocol/Utf8.h"

namespace nimbral {

PageTrust* PageTrust::GetInstance() {
  static PageTrust* instance = new PageTrust();  // kept until exit
  return instance;
}

void PageTrust::Learn(const TrustAnswer& answer) {
  if (answer.learns) LearnUrl(*answer.learns);
}

void PageTrust::LearnUrl(const std::string& url) { allow_list_.AddUrl(url); }

void PageTrust::ForgetUrl(const std::string& url) { allow_list_.RemoveUrl(url); }

bool PageTrust::Admit(const TrustAnswer& answer) {
  Learn(answer);
  return answer.allowed;
}

bool PageTrust::AdmitNavigation(const std::string& url, bool prefix_mode) {
  return Admit(JudgeNavigation(facts(), url, prefix_mode));
}

TrustFacts PageTrust::facts() const {
  std::string blank_window_url;
  AppendUtf16AsUtf8(blank_window_url_, LoneSurrogates::kReplace, &blank_window_url);
  return TrustFacts{allow_list_, blank_window_url};
}

bool PageTrust::AdmitPage(const ScriptFrame& frame) { return Admit(JudgePage(facts(), frame)); }

void PageTrust::ResetForTesting() {
  allow_list_ = NavigationPolicyController();
  blank_window_url_.clear();
}

}  // namespace nimbral
