#include "main/WindowAttentionTarget.h"

namespace nimbral {

void WindowAttentionTarget::SetAttention(bool on) {
  if (!on) {
    if (BrowserFrameWindow* window = windows_.Find(lit_)) window->native().SetUrgent(false);
    lit_ = kNullWindowHandle;
    return;
  }
  BrowserFrameWindow* window = windows_.Find(main_browser_.window_handle());
  if (!window || !window->IsVisible()) {
    BrowserFrameWindow* last = windows_.last_active();
    if (last) window = last;
  }
  if (!window) return;
  if (lit_ != window->handle()) {
    if (BrowserFrameWindow* old = windows_.Find(lit_)) old->native().SetUrgent(false);
  }
  lit_ = window->handle();
  window->native().SetUrgent(true);
}

}  // namespace nimbral
