#include "main/WindowContextMenuHooks.h"

#include "api/WindowObject.h"

namespace nimbral {

void WindowContextMenuHooks::CallOnContextMenu(Browser& browser, CefRefPtr<CefV8Value> menu) {
  BrowserFrameWindow* window = windows_.Find(browser.GetWindowHandle());
  if (!window || !window->has_window_object()) return;
  std::shared_ptr<CefV8Callback> callback = window->window_object()->context_menu_callback();
  if (!callback) return;
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  callback->Call({menu}, retval, exception);
}

bool WindowContextMenuHooks::IsWindowOpen(Browser& browser) {
  return windows_.Find(browser.GetWindowHandle()) != nullptr;
}

void WindowContextMenuHooks::DispatchMenuCommand(Browser& browser, int32_t tag) {
  BrowserFrameWindow* window = windows_.Find(browser.GetWindowHandle());
  if (!window || !window->has_window_object()) return;
  window->window_object()->DispatchMenuCommand(tag);
}

}  // namespace nimbral
