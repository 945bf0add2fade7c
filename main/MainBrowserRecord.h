#pragma once

#include <memory>
#include <mutex>

#include "engine/Browser.h"

namespace nimbral {

// The main browser: the first browser ever created, until it closes. Read
// from any thread, written on the UI thread.
class MainBrowserRecord {
 public:
  // Records `browser` when no browser was ever recorded; true when it did.
  bool RecordIfFirst(std::shared_ptr<Browser> browser);
  bool IsMain(const Browser& browser) const;
  // Forgets the main browser; later browsers do not replace it.
  void Clear();
  std::shared_ptr<Browser> browser() const;
  WindowHandle window_handle() const;

 private:
  mutable std::recursive_mutex lock_;
  bool recorded_once_ = false;
  std::shared_ptr<Browser> browser_;
  WindowHandle window_handle_ = kNullWindowHandle;
};

}  // namespace nimbral
