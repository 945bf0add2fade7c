#pragma once

#include <memory>
#include <vector>

#include "bridge/host/CefV8.h"

namespace nimbral {

class WindowObjectImpl;

// The application's window list: the window objects of the frame windows
// that show ordinary pages, in the order they were registered. UI thread.
class AppWindowList {
 public:
  static AppWindowList* GetInstance();

  // Adds the window object once (no duplicates).
  void Add(std::shared_ptr<WindowObjectImpl> window);
  void Remove(const WindowObjectImpl* window);
  bool Contains(const WindowObjectImpl* window) const;
  // A copy: callbacks called while walking it may change the list.
  std::vector<std::shared_ptr<WindowObjectImpl>> windows() const { return windows_; }
  // app.appWindows: a new array of new script objects, in list order.
  CefRefPtr<CefV8Value> CreateScriptArray() const;

  void ResetForTesting() { windows_.clear(); }

 private:
  AppWindowList() = default;
  std::vector<std::shared_ptr<WindowObjectImpl>> windows_;
};

}  // namespace nimbral
