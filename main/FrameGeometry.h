#pragma once

#include <vector>

#include "platform/NativeWindow.h"
#include "platform/Screens.h"

namespace nimbral {

// The frame-window arithmetic in screen coordinates (origin at the bottom-left
// corner of the primary screen, y upwards).

// Converts the y of a window's top edge between web and screen coordinates:
// (int)(H − h − y) with H the first screen's height and h the frame height
// truncated. Its own inverse; without screens `y` itself.
int FlipY(int y, double frame_height, const std::vector<Screen>& screens);

// What ConstrainFrame needs to know about the window.
struct FrameLimits {
  FrameExtents extents;
  double min_content_width = 0;
  double min_content_height = 0;
  bool resizable = true;
};

// Pulls a frame that a page asks for onto the visible frame `visible` of the
// window's screen (all zero without a screen): at least the minimum content
// size; never larger than the visible frame nor smaller than 1 × 1; a
// resizable window taller than the visible frame shrinks from the bottom; the
// top edge stays inside the visible frame and the bottom edge may not go below
// it; the right edge is pulled in (or the left edge set to the visible frame's
// when the window is too wide). The left edge is not otherwise clamped.
ScreenRect ConstrainFrame(const ScreenRect& frame, const FrameLimits& limits,
                          const ScreenRect& visible);

// The visible frame a window with frame `frame` is held to: that of the
// screen it overlaps most, else the primary screen's (a window off every
// screen is held to the primary one); all zero without screens.
ScreenRect VisibleFrameFor(const std::vector<Screen>& screens, const ScreenRect& frame);

// A content size a page asks for (a minimum content size, a new window's
// size, the toasts' size), held to the content that fits into `visible` with
// the frame's `extents`, and to at least `least` each way. Without a screen
// (`visible` empty) only the lower bound holds. Script sizes reach up to
// 2^31 - 1; a window that large stalls the window system and the page.
void FitContentSize(const ScreenRect& visible, const FrameExtents& extents, double least,
                    double* width, double* height);

// The frame grown by (dw, dh) keeping its top-left corner.
ScreenRect GrowFrameKeepingTopLeft(const ScreenRect& frame, double dw, double dh);

// A frame with size `size` whose top-left corner is that of `frame`.
ScreenRect ResizeKeepingTopLeft(const ScreenRect& frame, double width, double height);

// The frame centred in `area` (a work area).
ScreenRect CenterIn(const ScreenRect& frame, const ScreenRect& area);

}  // namespace nimbral
