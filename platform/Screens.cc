#include "platform/Screens.h"

#include <algorithm>
#include <atomic>

namespace nimbral {
namespace {

// A process without a display: no screens, no changes.
class NoScreens : public Screens {
 public:
  std::vector<Screen> List() const override { return {}; }
  int AddChangeObserver(std::function<void()>) override { return 1; }
  void RemoveChangeObserver(int) override {}
};

std::atomic<Screens*> g_default_screens{nullptr};

}  // namespace

Screens& Screens::Default() {
  static NoScreens none;
  Screens* screens = g_default_screens.load();
  return screens ? *screens : none;
}

void Screens::SetDefault(Screens* screens) { g_default_screens.store(screens); }

std::optional<Screen> FirstScreen(const std::vector<Screen>& screens) {
  if (screens.empty()) return std::nullopt;
  return screens.front();
}

std::optional<Screen> ScreenWithId(const std::vector<Screen>& screens, int id) {
  if (id == 0) return std::nullopt;
  for (const Screen& screen : screens) {
    if (screen.id == id) return screen;
  }
  return std::nullopt;
}

int ScreenIdAtPoint(const std::vector<Screen>& screens, double x, double y) {
  for (const Screen& screen : screens) {
    if (screen.frame.Contains(x, y)) return screen.id;
  }
  return 0;
}

std::optional<Screen> ScreenOfFrame(const std::vector<Screen>& screens, const ScreenRect& frame) {
  std::optional<Screen> best;
  double best_area = 0;
  for (const Screen& screen : screens) {
    const double width =
        std::min(frame.MaxX(), screen.frame.MaxX()) - std::max(frame.x, screen.frame.x);
    const double height =
        std::min(frame.MaxY(), screen.frame.MaxY()) - std::max(frame.y, screen.frame.y);
    if (width <= 0 || height <= 0) continue;
    if (width * height > best_area) {
      best_area = width * height;
      best = screen;
    }
  }
  return best;
}

double WebTopOfScreen(const std::vector<Screen>& screens, const Screen& screen) {
  std::optional<Screen> first = FirstScreen(screens);
  if (!first) return screen.frame.y;
  return first->frame.height - screen.frame.height - screen.frame.y;
}

}  // namespace nimbral
