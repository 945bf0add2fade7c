#include "main/NotificationBrowserRecord.h"

namespace nimbral {

const char NotificationBrowserRecord::kNotificationPageUrl[] = "app://notification/content.html";

void NotificationBrowserRecord::Record(std::shared_ptr<Browser> browser) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  window_handle_ = browser ? browser->GetWindowHandle() : kNullWindowHandle;
  browser_ = std::move(browser);
}

bool NotificationBrowserRecord::Is(const Browser& browser) const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return browser_ && browser_->GetIdentifier() == browser.GetIdentifier();
}

void NotificationBrowserRecord::Clear() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  browser_.reset();
  window_handle_ = kNullWindowHandle;
}

std::shared_ptr<Browser> NotificationBrowserRecord::browser() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return browser_;
}

WindowHandle NotificationBrowserRecord::window_handle() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return window_handle_;
}

}  // namespace nimbral
