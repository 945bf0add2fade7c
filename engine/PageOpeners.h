#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace nimbral {

// Which page opened which window, as the UI process saw it. A new window's
// first (blank) document shares its opener's origin and is reachable from the
// opener's script, so it may be trusted only as far as its opener is. UI thread.
class PageOpeners {
 public:
  static PageOpeners* GetInstance();

  // Page `page_id` was opened by page `opener_page_id`, then showing
  // `opener_url`. A blank opener passes on what is known of its own opener.
  void Note(uint64_t page_id, uint64_t opener_page_id, const std::string& opener_url);
  // The URL of the page that opened `page_id`; false when the host did not
  // see it opened by a page.
  bool Find(uint64_t page_id, std::string* opener_url) const;
  void Forget(uint64_t page_id);

 private:
  std::unordered_map<uint64_t, std::string> opener_urls_;
};

}  // namespace nimbral
