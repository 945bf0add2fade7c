#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace nimbral {

// Modifier flags of a hot key, in the host's event-flag layout. The desktop
// maps them as it does menu shortcuts (on X11: Command is Control, Control is
// Super, Option is Alt).
enum HotKeyModifier : uint32_t {
  kHotKeyShift = 1u << 17,
  kHotKeyControl = 1u << 18,
  kHotKeyOption = 1u << 19,
  kHotKeyCommand = 1u << 20,
};
constexpr uint32_t kHotKeyModifierMask =
    kHotKeyShift | kHotKeyControl | kHotKeyOption | kHotKeyCommand;

// Keys without a character of their own, named by the function-key
// characters a page uses for them.
enum class FunctionKey {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kF13,
  kF14,
  kF15,
  kF16,
  kF17,
  kF18,
  kF19,
  kF20,
  kUp,
  kDown,
  kLeft,
  kRight,
  kInsert,
  kHelp,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kForwardDelete,
};

// The keyboard as the desktop has it: for each key code, the character its
// key types without modifiers, in each layout group.
struct KeyboardLayout {
  uint32_t min_key_code = 0;
  // groups[g][code - min_key_code]: a Unicode code point, 0 for none.
  std::vector<std::vector<uint32_t>> groups;
  size_t current_group = 0;
};

// The desktop's global key grabs. UI thread only.
class HotKeyPort {
 public:
  using PressedHandler = std::function<void(uint32_t key_code, uint32_t modifiers)>;

  virtual ~HotKeyPort() = default;

  // False where global hot keys cannot work (a display that is not X11).
  virtual bool IsAvailable() = 0;
  virtual KeyboardLayout ReadLayout() = 0;
  // The key code of a function key in the current keymap; 0 for none.
  virtual uint32_t KeyCodeOf(FunctionKey key) = 0;

  // Takes the key with exactly these modifiers (whatever the lock keys) for
  // this program on the whole desktop. False when it cannot, for example
  // because another program holds it; nothing is taken then.
  virtual bool Grab(uint32_t key_code, uint32_t modifiers) = 0;
  virtual void Ungrab(uint32_t key_code, uint32_t modifiers) = 0;
  // True after a Grab that answered false because the desktop has yet to
  // decide (it may ask the user): the key is taken once it agrees, and is
  // released with Ungrab like a grabbed one.
  virtual bool IsGrabPending(uint32_t key_code, uint32_t modifiers) { return false; }

  // `pressed` runs when a grabbed key is pressed; `layout_changed` when the
  // keyboard layout or keymap changed (grabs then need renewing).
  virtual void SetHandlers(PressedHandler pressed, std::function<void()> layout_changed) = 0;
};

}  // namespace nimbral
