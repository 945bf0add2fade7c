#include "main/NavigationGate.h"

#include "api/AppObject.h"

namespace nimbral {
namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The host's own pages and blank pages.
bool IsInternalUrl(const std::string& url) {
  return StartsWith(url, "chrome-devtools:") || StartsWith(url, "app:") ||
         StartsWith(url, "about:");
}

}  // namespace

bool NavigationGate::IsNavigationAllowed(const std::string& url, bool prefix_mode) {
  NavigationPolicyController& policy = app_.navigation_policy();
  // Blank and internal pages are allowed but never learned into the list.
  if (url.empty() || IsInternalUrl(url)) return true;
  std::string blank_window_url = app_.blank_window_url().ToString();
  if (!blank_window_url.empty() && url == blank_window_url) return true;
  if (policy.IsEmpty()) {
    policy.AddUrl(url);
    return true;
  }
  return policy.IsUrlAllowed(url, prefix_mode);
}

}  // namespace nimbral
