#include "main/FrameGeometry.h"

#include <algorithm>
#include <cmath>

namespace nimbral {

int FlipY(int y, double frame_height, const std::vector<Screen>& screens) {
  std::optional<Screen> first = FirstScreen(screens);
  if (!first) return y;
  const double h = std::trunc(frame_height);
  return static_cast<int>(first->frame.height - h - y);
}

ScreenRect ConstrainFrame(const ScreenRect& frame, const FrameLimits& limits,
                          const ScreenRect& visible) {
  ScreenRect content = ContentRectForFrameRect(frame, limits.extents);
  content.width = std::max(content.width, limits.min_content_width);
  content.height = std::max(content.height, limits.min_content_height);
  ScreenRect r = FrameRectForContentRect(content, limits.extents);
  // Absurd sizes: never below 1 × 1, never beyond the screen's visible frame.
  r.width = std::max(r.width, 1.0);
  r.height = std::max(r.height, 1.0);
  const bool has_screen = visible.width > 0 && visible.height > 0;
  if (has_screen) {
    const double top = r.MaxY();
    r.width = std::min(r.width, visible.width);
    if (r.height > visible.height) {
      r.height = visible.height;
      r.y = top - r.height;  // shrinks from the bottom
    }
    if (r.MaxY() > visible.MaxY()) r.y = visible.MaxY() - r.height;
  }
  if (visible.y > r.y) r.y = visible.y;
  if (r.x + r.width > visible.x + visible.width) {
    r.x = visible.width > r.width ? visible.x + visible.width - r.width : visible.x;
  }
  return r;
}

ScreenRect VisibleFrameFor(const std::vector<Screen>& screens, const ScreenRect& frame) {
  std::optional<Screen> screen = ScreenOfFrame(screens, frame);
  if (!screen) screen = FirstScreen(screens);
  return screen ? screen->visible_frame : ScreenRect();
}

void FitContentSize(const ScreenRect& visible, const FrameExtents& extents, double least,
                    double* width, double* height) {
  if (visible.width > 0 && visible.height > 0) {
    const ScreenRect room = ContentRectForFrameRect(visible, extents);
    *width = std::min(*width, std::max(room.width, least));
    *height = std::min(*height, std::max(room.height, least));
  }
  *width = std::max(*width, least);
  *height = std::max(*height, least);
}

ScreenRect GrowFrameKeepingTopLeft(const ScreenRect& frame, double dw, double dh) {
  ScreenRect result = frame;
  result.y -= dh;
  result.width += dw;
  result.height += dh;
  return result;
}

ScreenRect ResizeKeepingTopLeft(const ScreenRect& frame, double width, double height) {
  ScreenRect result = frame;
  result.y = frame.MaxY() - height;
  result.width = width;
  result.height = height;
  return result;
}

ScreenRect CenterIn(const ScreenRect& frame, const ScreenRect& area) {
  ScreenRect result = frame;
  result.x = std::floor(area.x + (area.width - frame.width) / 2);
  result.y = std::floor(area.y + (area.height - frame.height) / 2);
  return result;
}

}  // namespace nimbral
