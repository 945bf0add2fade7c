#include "platform/PlainNativeWindow.h"

namespace nimbral {

void PlainNativeWindow::SetFrame(const ScreenRect& new_frame) {
  const ScreenRect before = frame;
  frame = new_frame;
  const bool moved = before.x != frame.x || before.MaxY() != frame.MaxY();
  const bool resized = before.width != frame.width || before.height != frame.height;
  if ((moved || resized) && delegate) delegate->OnFrameChanged(moved, resized);
}

void PlainNativeWindow::AnimateFrame(const ScreenRect& end, std::function<void()> on_end) {
  animating = true;
  animation_end = end;
  animation_done = std::move(on_end);
}

void PlainNativeWindow::FinishAnimation() {
  if (!animating) return;
  animating = false;
  std::function<void()> done = std::move(animation_done);
  animation_done = nullptr;
  SetFrame(animation_end);
  if (done) done();
}

void PlainNativeWindow::Present() {
  ++presents;
  visible = true;
  minimized = false;
}

void PlainNativeWindow::Maximize() {
  if (maximized) return;
  frame_before_maximize = frame;
  maximized = true;
}

void PlainNativeWindow::Unmaximize() {
  if (!maximized) return;
  maximized = false;
  SetFrame(frame_before_maximize);
}

void PlainNativeWindow::Close() {
  ++close_requests;
  if (delegate) delegate->OnShouldClose();
}

ScreenRect PlainNativeWindow::PageRect() const {
  ScreenRect content = ContentRectForFrameRect(frame, extents);
  content.height -= menu_bar_height + (nav_bar_shown ? 32 : 0);
  return content;
}

void PlainNativeWindow::ShowCloak(std::function<void()> on_painted) {
  cloak_shown = true;
  cloak_painted = std::move(on_painted);
}

void PlainNativeWindow::HideCloak() {
  cloak_shown = false;
  cloak_painted = nullptr;
}

void PlainNativeWindow::PaintCloak() {
  std::function<void()> painted = std::move(cloak_painted);
  cloak_painted = nullptr;
  if (cloak_shown && painted) painted();
}

}  // namespace nimbral
