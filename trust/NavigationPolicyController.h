#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace nimbral {

// The allow list of the sites the web application may navigate to inside the
// host. Entries are domain-paths: a URL reduced to its lower-case host and
// directory ("host/dir"). A URL is allowed when its own domain-path equals an
// entry, or lies below one ("host/dir/sub"). In prefix mode, a URL naming a
// parent directory of an entry is allowed as well.
//
// Texts are UTF-8 bytes; byte order equals code-point order. Used on the UI
// thread only.
class NavigationPolicyController {
 public:
  static constexpr size_t kNoIndex = std::string::npos;
  static constexpr uint32_t kNoLength = 0xFFFFFFFFu;

  // Adds the URL's domain-path unless the URL is already allowed (exact mode).
  void AddUrl(const std::string& url);
  // Adds a domain-path as given; ignores an empty or known one.
  void AddPath(const std::string& path);
  void RemoveUrl(const std::string& url);
  bool IsUrlAllowed(const std::string& url, bool prefix_mode) const;

  // Lower-cases, drops the scheme, the query and the last path segment; with
  // `index` at a "/" of the result, cuts the result there.
  static std::string NormalizeUrl(const std::string& url, size_t index = kNoIndex);

  bool IsEmpty() const { return paths_.empty(); }
  const std::set<std::string>& paths() const { return paths_; }
  uint32_t shortest_length() const { return shortest_length_; }

 private:
  // std::string compares as unsigned bytes, a proper prefix first.
  std::set<std::string> paths_;
  uint32_t shortest_length_ = kNoLength;
};

}  // namespace nimbral
