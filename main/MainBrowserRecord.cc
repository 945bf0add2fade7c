#include "main/MainBrowserRecord.h"

namespace nimbral {

bool MainBrowserRecord::RecordIfFirst(std::shared_ptr<Browser> browser) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (recorded_once_ || !browser) return false;
  recorded_once_ = true;
  window_handle_ = browser->GetWindowHandle();
  browser_ = std::move(browser);
  return true;
}

bool MainBrowserRecord::IsMain(const Browser& browser) const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return browser_ && browser_->GetIdentifier() == browser.GetIdentifier();
}

void MainBrowserRecord::Clear() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  browser_.reset();
  window_handle_ = kNullWindowHandle;
}

std::shared_ptr<Browser> MainBrowserRecord::browser() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return browser_;
}

WindowHandle MainBrowserRecord::window_handle() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return window_handle_;
}

}  // namespace nimbral
