#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace nimbral {

// The main-frame addresses the UI process let each page go to, most recent
// last. The web process announces a new document before the view shows the
// navigation; an address found here is the host's own knowledge, so the
// document can be judged by it rather than by the view's previous address.
// UI thread.
class PageNavigations {
 public:
  static PageNavigations* GetInstance();

  void NoteApproved(uint64_t page_id, const std::string& url);
  // Whether `url` (fragments aside) is one of the last addresses approved for the page.
  bool WasApproved(uint64_t page_id, const std::string& url) const;
  void Forget(uint64_t page_id);

 private:
  static constexpr size_t kKept = 8;
  std::unordered_map<uint64_t, std::deque<std::string>> approved_;
};

}  // namespace nimbral
