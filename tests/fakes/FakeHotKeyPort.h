#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/HotKeyPort.h"

namespace nimbral {

// A desktop with a fixed keymap the test sets, which records grabs and can
// refuse some as if another program held them. The test keeps `state`.
class FakeHotKeyPort : public HotKeyPort {
 public:
  using Combination = std::pair<uint32_t, uint32_t>;  // key code, modifiers
  struct State {
    bool available = true;
    KeyboardLayout layout;
    std::map<FunctionKey, uint32_t> function_keys;
    std::set<Combination> grabbed;
    std::set<Combination> held_elsewhere;
    // Grabs the desktop has yet to decide on, and those asked for meanwhile.
    std::set<Combination> undecided;
    std::set<Combination> waiting;
    int grab_calls = 0;
    PressedHandler pressed;
    std::function<void()> layout_changed;

    void Press(uint32_t key_code, uint32_t modifiers) {
      if (grabbed.count({key_code, modifiers}) && pressed) pressed(key_code, modifiers);
    }
    // The desktop agrees to a waiting grab.
    void Agree(const Combination& combination) {
      undecided.erase(combination);
      if (waiting.erase(combination)) grabbed.insert(combination);
    }
  };

  FakeHotKeyPort() : state_(std::make_shared<State>()) {}
  std::shared_ptr<State> state() const { return state_; }

  bool IsAvailable() override { return state_->available; }
  KeyboardLayout ReadLayout() override { return state_->layout; }
  uint32_t KeyCodeOf(FunctionKey key) override {
    auto found = state_->function_keys.find(key);
    return found == state_->function_keys.end() ? 0 : found->second;
  }
  bool Grab(uint32_t key_code, uint32_t modifiers) override {
    ++state_->grab_calls;
    if (state_->held_elsewhere.count({key_code, modifiers})) return false;
    if (state_->undecided.count({key_code, modifiers})) {
      state_->waiting.insert({key_code, modifiers});
      return false;
    }
    state_->grabbed.insert({key_code, modifiers});
    return true;
  }
  void Ungrab(uint32_t key_code, uint32_t modifiers) override {
    state_->grabbed.erase({key_code, modifiers});
    state_->waiting.erase({key_code, modifiers});
  }
  bool IsGrabPending(uint32_t key_code, uint32_t modifiers) override {
    return state_->waiting.count({key_code, modifiers}) > 0;
  }
  void SetHandlers(PressedHandler pressed, std::function<void()> layout_changed) override {
    state_->pressed = std::move(pressed);
    state_->layout_changed = std::move(layout_changed);
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace nimbral
