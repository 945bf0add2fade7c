#pragma once

#include <string>
#include <vector>

namespace nimbral {

// Cross-origin allow entries: pages of a source origin may make requests to a
// target host over a target protocol without cross-origin checks.
class CrossOriginList {
 public:
  // False when an argument is empty.
  bool AddEntry(const std::string& source_origin, const std::string& target_protocol,
                const std::string& target_domain, bool allow_target_subdomains);

  // URL patterns ("protocol://host/*") that a page at `page_url` may reach;
  // empty when the page's origin has no entry.
  std::vector<std::string> PatternsForPage(const std::string& page_url) const;

 private:
  struct Entry {
    std::string source_origin;
    std::string target_protocol;
    std::string target_domain;
    bool allow_target_subdomains;
  };

  std::vector<Entry> entries_;
};

// "scheme://host[:port]" of an absolute URL, lower case; empty when it has none.
std::string OriginOf(const std::string& url);

}  // namespace nimbral
