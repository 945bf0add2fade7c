#include "platform/NativeWindow.h"

#include <atomic>

namespace nimbral {
namespace {

// A process without a window system: nothing is wrapped, no pointer.
class NoWindowSystem : public WindowSystem {
 public:
  std::unique_ptr<NativeWindow> WrapHostWindow(std::uintptr_t, NativeWindowStyle) override {
    return nullptr;
  }
  bool PointerPosition(double*, double*) const override { return false; }
};

std::atomic<WindowSystem*> g_default_system{nullptr};

}  // namespace

ScreenRect FrameRectForContentRect(const ScreenRect& content, const FrameExtents& extents) {
  return {content.x - extents.left, content.y - extents.bottom,
          content.width + extents.left + extents.right,
          content.height + extents.top + extents.bottom};
}

ScreenRect ContentRectForFrameRect(const ScreenRect& frame, const FrameExtents& extents) {
  return {frame.x + extents.left, frame.y + extents.bottom,
          frame.width - extents.left - extents.right, frame.height - extents.top - extents.bottom};
}

WindowSystem& WindowSystem::Default() {
  static NoWindowSystem none;
  WindowSystem* system = g_default_system.load();
  return system ? *system : none;
}

void WindowSystem::SetDefault(WindowSystem* system) { g_default_system.store(system); }

}  // namespace nimbral
