#pragma once

#include <memory>
#include <mutex>

#include "engine/Browser.h"

namespace nimbral {

// The browser that shows the notification page, recorded when that page
// starts loading; a later notification window replaces it. Read from any
// thread, written on the UI thread.
class NotificationBrowserRecord {
 public:
  static const char kNotificationPageUrl[];

  void Record(std::shared_ptr<Browser> browser);
  bool Is(const Browser& browser) const;
  void Clear();
  std::shared_ptr<Browser> browser() const;
  WindowHandle window_handle() const;

 private:
  mutable std::recursive_mutex lock_;
  std::shared_ptr<Browser> browser_;
  WindowHandle window_handle_ = kNullWindowHandle;
};

}  // namespace nimbral
