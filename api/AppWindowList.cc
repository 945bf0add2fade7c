#include "api/AppWindowList.h"

#include <algorithm>

#include "api/WindowObject.h"

namespace nimbral {

AppWindowList* AppWindowList::GetInstance() {
  static AppWindowList* instance = new AppWindowList();  // kept until exit
  return instance;
}

void AppWindowList::Add(std::shared_ptr<WindowObjectImpl> window) {
  if (!window || Contains(window.get())) return;
  windows_.push_back(std::move(window));
}

void AppWindowList::Remove(const WindowObjectImpl* window) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [window](const std::shared_ptr<WindowObjectImpl>& entry) {
                                  return entry.get() == window;
                                }),
                 windows_.end());
}

bool AppWindowList::Contains(const WindowObjectImpl* window) const {
  return std::any_of(
      windows_.begin(), windows_.end(),
      [window](const std::shared_ptr<WindowObjectImpl>& entry) { return entry.get() == window; });
}

CefRefPtr<CefV8Value> AppWindowList::CreateScriptArray() const {
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray();
  int index = 0;
  for (const auto& window : windows_) array->SetValue(index++, window->CreateScriptObject());
  return array;
}

}  // namespace nimbral
