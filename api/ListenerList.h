#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "api/CefV8Callback.h"

namespace nimbral {

// The listeners of one event, in registration order. A removal finds the
// entries of its function by hash, so that removing listeners one by one costs
// time linear in their number, not in its square. UI thread only.
class ListenerList {
 public:
  void Add(std::shared_ptr<CefV8Callback> callback);
  // Removes every entry whose function is `function` (IsSame); how many.
  size_t Remove(const CefRefPtr<CefV8Value>& function);
  size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  // The listeners now, in order, for a dispatch that the list may change under.
  std::vector<std::shared_ptr<CefV8Callback>> Snapshot() const;

 private:
  static size_t HashOf(const CefV8Callback& callback);
  void Compact();

  std::vector<std::shared_ptr<CefV8Callback>> entries_;  // nullptr: removed
  std::unordered_multimap<size_t, size_t> positions_;    // function's hash -> entry
  size_t live_ = 0;
};

}  // namespace nimbral
