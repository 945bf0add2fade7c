#pragma once

#include <memory>
#include <string>

#include "engine/Browser.h"
#include "engine/HostWindow.h"

namespace nimbral {

// The native window that hosts one browser. Owned by its window registry,
// which drops it when the native window closes. UI thread only.
class BrowserFrameWindow {
 public:
  BrowserFrameWindow(HostWindow* window, int type);
  BrowserFrameWindow(const BrowserFrameWindow&) = delete;
  BrowserFrameWindow& operator=(const BrowserFrameWindow&) = delete;

  int browser_window_type() const { return browser_window_type_; }
  WindowHandle handle() const { return window_->GetHandle(); }

  void SetBrowser(std::shared_ptr<Browser> browser) { browser_ = std::move(browser); }
  const std::shared_ptr<Browser>& browser() const { return browser_; }

  void SetTitle(const std::string& title) { window_->SetTitle(title); }
  // Main and popup windows carry a navigation bar (hidden unless shown).
  bool HasNavBar() const { return browser_window_type_ != 2; }
  // Makes the window visible, key and frontmost.
  void Show() { window_->Show(); }
  bool IsVisible() const { return window_->IsVisible(); }
  void Close() { window_->Close(); }

 private:
  HostWindow* window_;  // owned by the window system
  int browser_window_type_;
  std::shared_ptr<Browser> browser_;
};

}  // namespace nimbral
