#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nimbral {

// A rectangle in screen coordinates: origin at the bottom-left corner of the
// primary screen, y growing upwards. Other screens may have negative x or y.
struct ScreenRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double MaxX() const { return x + width; }
  double MaxY() const { return y + height; }
  // Half-open: the left and bottom edges belong to the rectangle.
  bool Contains(double px, double py) const {
    return px >= x && px < MaxX() && py >= y && py < MaxY();
  }
  bool operator==(const ScreenRect& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
  bool operator!=(const ScreenRect& other) const { return !(*this == other); }
};

// One connected screen (a monitor).
struct Screen {
  // The screen's number: the RandR output id on X11, never 0 for a real screen;
  // 0 when the window system has no number for it.
  int id = 0;
  bool is_primary = false;
  // The whole screen.
  ScreenRect frame;
  // The part windows may use: the frame less panels and docks.
  ScreenRect visible_frame;
};

// The screens of the desktop. Used on the UI thread only.
class Screens {
 public:
  virtual ~Screens() = default;

  // The connected screens, the primary one first, then the others in the
  // window system's order. Empty without a display.
  virtual std::vector<Screen> List() const = 0;

  // `on_change` runs on the UI thread after screens were added, removed,
  // moved or resized. Returns a token for RemoveChangeObserver (never 0).
  virtual int AddChangeObserver(std::function<void()> on_change) = 0;
  virtual void RemoveChangeObserver(int token) = 0;

  // The process's screens: the ones given to SetDefault, else an empty list.
  // SetDefault does not take ownership.
  static Screens& Default();
  static void SetDefault(Screens* screens);
};

// Helpers over a screen list (as Screens::List returns it).

// The first screen of the list (the primary one), if any.
std::optional<Screen> FirstScreen(const std::vector<Screen>& screens);
// The screen whose number is `id`; none for 0 or an unknown number.
std::optional<Screen> ScreenWithId(const std::vector<Screen>& screens, int id);
// The number of the first screen whose frame contains the point; 0 when none
// does.
int ScreenIdAtPoint(const std::vector<Screen>& screens, double x, double y);
// The screen a window with frame `frame` is on: the one its frame overlaps
// most; none when it overlaps no screen.
std::optional<Screen> ScreenOfFrame(const std::vector<Screen>& screens, const ScreenRect& frame);
// The screen's top edge in web coordinates (origin at the top-left corner of
// the primary screen, y growing downwards): first screen's height − this
// screen's height − this screen's bottom edge. Without a first screen, the
// bottom edge itself.
double WebTopOfScreen(const std::vector<Screen>& screens, const Screen& screen);

// The desktop's screens on this platform. Defined by the platform
// implementation, so only the executable links it.
std::unique_ptr<Screens> CreateScreens();

}  // namespace nimbral
