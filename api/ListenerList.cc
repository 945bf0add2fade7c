/*
 * Stores an event's listeners in a vector where a removal leaves a null hole, alongside a multimap
 * from each function's identity hash to its slot. Remove therefore inspects only the slots whose
 * hash matches. live_ counts the non-null slots. Compact rebuilds both structures from a Snapshot
 * once the holes outnumber the live entries by the margin below.
 */
#include "api/ListenerList.h"

#include <utility>

namespace nimbral {

size_t ListenerList::HashOf(const CefV8Callback& callback) {
  // A callback without a function is filed under hash 0.
  return callback.function() ? callback.function()->IdentityHash() : 0;
}

void ListenerList::Add(std::shared_ptr<CefV8Callback> callback) {
  positions_.emplace(HashOf(*callback), entries_.size());
  entries_.push_back(std::move(callback));
  ++live_;
}

size_t ListenerList::Remove(const CefRefPtr<CefV8Value>& function) {
  if (!function) return 0;
  size_t removed = 0;
  auto range = positions_.equal_range(function->IdentityHash());
  for (auto it = range.first; it != range.second;) {
    std::shared_ptr<CefV8Callback>& entry = entries_[it->second];
    // A matching hash alone is not enough; IsSame confirms that the slot holds the same function.
    if (entry && entry->function() && entry->function()->IsSame(function)) {
      entry.reset();
      ++removed;
      it = positions_.erase(it);
    } else {
      ++it;
    }
  }
  live_ -= removed;
  // Removed entries are dropped once they outnumber the live ones.
  if (entries_.size() > 2 * live_ + 16) Compact();
  return removed;
}

std::vector<std::shared_ptr<CefV8Callback>> ListenerList::Snapshot() const {
  std::vector<std::shared_ptr<CefV8Callback>> live;
  live.reserve(live_);
  for (const auto& entry : entries_) {
    if (entry) live.push_back(entry);
  }
  return live;
}

void ListenerList::Compact() {
  std::vector<std::shared_ptr<CefV8Callback>> live = Snapshot();
  entries_.clear();
  positions_.clear();
  live_ = 0;
  // Adding the entries back in order renumbers their slots and rebuilds the hash index.
  for (auto& entry : live) Add(std::move(entry));
}

}  // namespace nimbral
