#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/Screens.h"

namespace nimbral {

// A screen list set by the test. FireChange runs the change observers.
class FakeScreens : public Screens {
 public:
  std::vector<Screen> List() const override { return screens; }
  int AddChangeObserver(std::function<void()> on_change) override {
    observers_[next_token_] = std::move(on_change);
    return next_token_++;
  }
  void RemoveChangeObserver(int token) override { observers_.erase(token); }

  void FireChange() {
    std::map<int, std::function<void()>> observers = observers_;
    for (auto& entry : observers) entry.second();
  }
  size_t observer_count() const { return observers_.size(); }

  // A screen whose frame is (x, y, width, height) in screen coordinates and
  // whose visible frame leaves out a bottom panel of `panel` pixels.
  static Screen MakeScreen(int id, bool primary, double x, double y, double width, double height,
                           double panel = 0) {
    Screen screen;
    screen.id = id;
    screen.is_primary = primary;
    screen.frame = {x, y, width, height};
    screen.visible_frame = {x, y + panel, width, height - panel};
    return screen;
  }

  std::vector<Screen> screens;

 private:
  int next_token_ = 1;
  std::map<int, std::function<void()>> observers_;
};

// Makes `screens` the default for the life of the scope.
class ScopedDefaultScreens {
 public:
  explicit ScopedDefaultScreens(Screens* screens) { Screens::SetDefault(screens); }
  ~ScopedDefaultScreens() { Screens::SetDefault(nullptr); }
};

}  // namespace nimbral
