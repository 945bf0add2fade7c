#include "trust/NavigationPolicyController.h"

#include <algorithm>

#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

uint32_t LengthOf(const std::string& path) {
  return static_cast<uint32_t>(
      std::min<size_t>(path.size(), NavigationPolicyController::kNoLength));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// `path` names a directory above `key`: key is path "/" something.
bool IsParentDirectory(const std::string& path, const std::string& key) {
  return key.size() > path.size() && StartsWith(key, path) && key[path.size()] == '/';
}

}  // namespace

std::string NavigationPolicyController::NormalizeUrl(const std::string& url, size_t index) {
  std::string text = url;
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  size_t scheme_end = text.find("://");
  if (scheme_end != std::string::npos) {
    size_t first_dot = text.find('.');
    if (first_dot == std::string::npos || scheme_end < first_dot) text.erase(0, scheme_end + 3);
  }
  size_t query = text.find('?');
  if (query != std::string::npos) text.resize(query);
  size_t last_slash = text.rfind('/');
  if (last_slash != std::string::npos) text.resize(last_slash);
  if (text.compare(0, 2, "./") == 0) return text;
  if (index < text.size() && text[index] == '/') text.resize(index);
  return text;
}

bool NavigationPolicyController::IsUrlAllowed(const std::string& url, bool prefix_mode) const {
  NIMBRAL_TRACE(kTraceAppDomain) << "Checking Url: " << UrlForLog(url);
  std::string text = NormalizeUrl(url);
  if (text.size() > shortest_length_) text.resize(shortest_length_);
  for (auto it = paths_.lower_bound(text); it != paths_.end(); ++it) {
    const std::string& key = *it;
    text = NormalizeUrl(url, key.size());
    int order = text.compare(key);
    // A parent directory must end at a "/" of the entry: "h/ap" is no parent
    // of "h/app", and a host "a.b.co" none of "a.b.com/x".
    bool allowed = order == 0 || (prefix_mode && IsParentDirectory(text, key));
    NIMBRAL_TRACE(kTraceAppDomain) << "URL: " << UrlForLog(url) << "  testing domain-path: " << key
                                   << (allowed ? "  allowed." : "  denied.");
    if (order > 0) continue;
    // Entries that merely begin with the text may be followed by its
    // subdirectories ("h-x/..." sorts before "h/...").
    if (!allowed && prefix_mode && StartsWith(key, text)) continue;
    return allowed;
  }
  NIMBRAL_TRACE(kTraceAppDomain) << "URL: " << UrlForLog(url)
                                 << "  shortened to: " << UrlForLog(text)
                                 << "  has no matches in domain-path set.";
  return false;
}

void NavigationPolicyController::AddUrl(const std::string& url) {
  NIMBRAL_TRACE(kTraceAppDomain) << "Adding URL: " << UrlForLog(url);
  if (IsUrlAllowed(url, false)) return;
  AddPath(NormalizeUrl(url));
}

void NavigationPolicyController::AddPath(const std::string& path) {
  NIMBRAL_TRACE(kTraceAppDomain) << "Adding Path: " << UrlForLog(path);
  if (path.empty() || !paths_.insert(path).second) return;
  shortest_length_ = std::min(shortest_length_, LengthOf(path));
}

void NavigationPolicyController::RemoveUrl(const std::string& url) {
  NIMBRAL_TRACE(kTraceAppDomain) << "Removing URL: " << UrlForLog(url);
  std::string path = NormalizeUrl(url);
  auto it = paths_.find(path);
  if (it == paths_.end()) return;
  paths_.erase(it);
  if (LengthOf(path) != shortest_length_) return;
  shortest_length_ = kNoLength;
  for (const std::string& remaining : paths_) {
    shortest_length_ = std::min(shortest_length_, LengthOf(remaining));
  }
}

}  // namespace nimbral
