#include "engine/PageOpeners.h"

namespace nimbral {
namespace {

bool IsBlank(const std::string& url) { return url.empty() || url.rfind("about:", 0) == 0; }

}  // namespace

PageOpeners* PageOpeners::GetInstance() {
  static PageOpeners* instance = new PageOpeners();  // kept until exit
  return instance;
}

void PageOpeners::Note(uint64_t page_id, uint64_t opener_page_id, const std::string& opener_url) {
  std::string url = opener_url;
  std::string openers_opener;
  if (IsBlank(url) && Find(opener_page_id, &openers_opener)) url = openers_opener;
  opener_urls_[page_id] = url;
}

bool PageOpeners::Find(uint64_t page_id, std::string* opener_url) const {
  auto found = opener_urls_.find(page_id);
  if (found == opener_urls_.end()) return false;
  *opener_url = found->second;
  return true;
}

void PageOpeners::Forget(uint64_t page_id) { opener_urls_.erase(page_id); }

}  // namespace nimbral
