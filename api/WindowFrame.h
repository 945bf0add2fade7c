#pragma once

#include <string>

#include "platform/NativeWindow.h"
#include "platform/Screens.h"

namespace nimbral {

// A point in screen coordinates (y upwards) or web coordinates (y downwards).
struct FramePoint {
  double x = 0;
  double y = 0;
};

// The frame window as its window object drives it. Implemented by the host's
// frame window; every call runs on the UI thread.
class WindowFrame {
 public:
  virtual ~WindowFrame() = default;

  virtual NativeWindow& native() = 0;
  virtual const NativeWindow& native() const = 0;

  // Web ↔ screen y of the top edge (its own inverse).
  virtual int FlipY(int y) const = 0;
  // The top-left corner in web coordinates.
  virtual FramePoint Position() const = 0;
  // Moves the window to the screen with that id (nothing for 0, the current
  // screen or an unknown id).
  virtual void PinToScreenWithId(int id) = 0;
  virtual ScreenRect ConstrainFrame(const ScreenRect& frame) const = 0;
  // Grows the frame keeping its top-left corner, constrained.
  virtual void ResizeBy(int dw, int dh, bool animate) = 0;
  // The content size that gives the page area `rect`'s size.
  virtual ScreenRect AdjustBrowserRectToContentViewRect(const ScreenRect& rect) const = 0;
  // Sets the frame at once, or animated.
  virtual void ApplyFrame(const ScreenRect& frame, bool animate) = 0;
  // A point in page web coordinates (origin at the page's top-left corner)
  // in screen coordinates.
  virtual FramePoint ConvertWebToScreen(double x, double y) const = 0;
  // The page area in screen coordinates.
  virtual ScreenRect VisibleWebFrame() const = 0;
  // The least content size the person may shrink the window to; the frame
  // window holds it to the screen and grows a smaller window to it.
  virtual void SetContentMinSize(double width, double height) = 0;
  virtual void SetStandardSize(double width, double height) = 0;
  // Hides (true) or shows the page below a cloak; showing gives it focus.
  virtual void HideBrowser(bool hide) = 0;
  // As if the close button had been pressed.
  virtual void PerformClose() = 0;
};

}  // namespace nimbral
