#include "engine/PageNavigations.h"

#include <algorithm>

namespace nimbral {
namespace {

std::string WithoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

}  // namespace

PageNavigations* PageNavigations::GetInstance() {
  static PageNavigations* instance = new PageNavigations();  // kept until exit
  return instance;
}

void PageNavigations::NoteApproved(uint64_t page_id, const std::string& url) {
  std::deque<std::string>& urls = approved_[page_id];
  urls.push_back(WithoutFragment(url));
  if (urls.size() > kKept) urls.pop_front();
}

bool PageNavigations::WasApproved(uint64_t page_id, const std::string& url) const {
  auto found = approved_.find(page_id);
  if (found == approved_.end()) return false;
  const std::deque<std::string>& urls = found->second;
  return std::find(urls.begin(), urls.end(), WithoutFragment(url)) != urls.end();
}

void PageNavigations::Forget(uint64_t page_id) { approved_.erase(page_id); }

}  // namespace nimbral
