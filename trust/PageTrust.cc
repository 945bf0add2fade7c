#include "trust/PageTrust.h"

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

bool PageTrust::AdmitPage(const ScriptFrame& frame) { return Admit(JudgePage(facts(), frame)); }

void PageTrust::ResetForTesting() {
  allow_list_ = NavigationPolicyController();
  blank_window_url_ = CefString();
}

}  // namespace nimbral
