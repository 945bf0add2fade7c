// Global hot keys on a real X server (run-with-xvfb): the registrar over the
// X11 port, keys pressed with XTEST by a second client, which also plays the
// program that has the focus or already holds a key.

// gtest first: X11 defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/NimbralHotKeyRegistrar.h"
#include "platform/HotKeys.h"
#include "tests/unit/test_process.h"

namespace nimbral {
namespace {

const uint32_t kCmdShift = kHotKeyCommand | kHotKeyShift;

bool PumpUntil(const std::function<bool()>& done, int ms) {
  gint64 deadline = g_get_monotonic_time() + ms * 1000;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
  return true;
}

void Settle(int ms) {
  PumpUntil([]() { return false; }, ms);
}

// The errors a client's requests caused (BadAccess for a key another holds).
int g_last_x_error = 0;
int RecordXError(Display*, XErrorEvent* error) {
  g_last_x_error = error->error_code;
  return 0;
}

// Another X client: presses keys through XTEST, owns a focusable window,
// grabs keys of its own.
class OtherClient {
 public:
  OtherClient() : display_(XOpenDisplay(nullptr)) {}
  ~OtherClient() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  Display* display() const { return display_; }

  KeyCode Code(KeySym sym) { return XKeysymToKeycode(display_, sym); }

  // Presses and releases `key` with the given modifier keys held.
  void Press(KeyCode key, std::vector<KeySym> modifiers) {
    for (KeySym modifier : modifiers) XTestFakeKeyEvent(display_, Code(modifier), True, 0);
    XTestFakeKeyEvent(display_, key, True, 0);
    XTestFakeKeyEvent(display_, key, False, 0);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
      XTestFakeKeyEvent(display_, Code(*it), False, 0);
    }
    XSync(display_, False);
  }

  // Caps Lock and Num Lock, set directly in the keyboard state.
  void SetLocks(bool caps, bool num) {
    unsigned num_mask = XkbKeysymToModifiers(display_, XK_Num_Lock);
    unsigned affect = LockMask | num_mask;
    unsigned values = (caps ? LockMask : 0) | (num ? num_mask : 0);
    XkbLockModifiers(display_, XkbUseCoreKbd, affect, values);
    XSync(display_, False);
  }

  // A mapped window of this client that has the keyboard focus.
  void TakeFocus() {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(display_, window_, KeyPressMask | StructureNotifyMask);
    XMapWindow(display_, window_);
    XSync(display_, False);
    for (int i = 0; i < 100; ++i) {
      XWindowAttributes attributes;
      XGetWindowAttributes(display_, window_, &attributes);
      if (attributes.map_state == IsViewable) break;
      g_usleep(10000);
    }
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  // Key codes of the presses its window received since the last call.
  std::vector<unsigned> TakeKeyPresses() {
    std::vector<unsigned> codes;
    XSync(display_, False);
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == KeyPress) codes.push_back(event.xkey.keycode);
    }
    return codes;
  }

  // Grabs `key` with `mask` on the root window; the X error it caused (0 for none).
  int Grab(KeyCode key, unsigned mask) {
    g_last_x_error = 0;
    XErrorHandler previous = XSetErrorHandler(&RecordXError);
    XGrabKey(display_, key, mask, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return g_last_x_error;
  }
  void Ungrab(KeyCode key, unsigned mask) {
    XUngrabKey(display_, key, mask, DefaultRootWindow(display_));
    XSync(display_, False);
  }

 private:
  Display* display_;
  Window window_ = 0;
};

class HotKeyX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr))
      GTEST_SKIP() << "no X display (run through run-with-xvfb)";
    ASSERT_TRUE(other_.ok());
    registrar_ = std::make_unique<NimbralHotKeyRegistrar>(
        CreateHotKeyPort(), [this](int32_t tag) { tags_.push_back(tag); });
  }
  void TearDown() override {
    registrar_.reset();
    if (other_.ok()) other_.SetLocks(false, false);
  }

  // Presses and waits for the press to be delivered (or for it not to be).
  std::vector<int32_t> PressAndCollect(KeyCode key, std::vector<KeySym> modifiers) {
    tags_.clear();
    other_.Press(key, modifiers);
    PumpUntil([this]() { return !tags_.empty(); }, 2000);
    Settle(100);
    return tags_;
  }

  static void SetLayout(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"setxkbmap"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testing::ProcessResult result = testing::RunProcess(argv, "");
    ASSERT_EQ(result.exit_code, 0) << "setxkbmap failed";
  }

  OtherClient other_;
  std::unique_ptr<NimbralHotKeyRegistrar> registrar_;
  std::vector<int32_t> tags_;
};

TEST_F(HotKeyX11Test, GrabWorksWithCapsLockAndNumLockOffAndOn) {
  ASSERT_TRUE(registrar_->RegisterHotKey(41, "xs+k"));
  const KeyCode k = other_.Code(XK_k);
  struct {
    bool caps, num;
  } locks[] = {{false, false}, {true, false}, {false, true}, {true, true}, {false, false}};
  for (const auto& lock : locks) {
    other_.SetLocks(lock.caps, lock.num);
    EXPECT_EQ(PressAndCollect(k, {XK_Control_L, XK_Shift_L}), std::vector<int32_t>{41})
        << "caps " << lock.caps << ", num " << lock.num;
  }
}

TEST_F(HotKeyX11Test, OnlyTheRegisteredCombinationIsTaken) {
  ASSERT_TRUE(registrar_->RegisterHotKey(42, "xs+k"));
  other_.TakeFocus();
  other_.TakeKeyPresses();
  const KeyCode k = other_.Code(XK_k);
  // Control+K and Control+Alt+Shift+K are not the hot key: the focused program gets them.
  EXPECT_TRUE(PressAndCollect(k, {XK_Control_L}).empty());
  EXPECT_TRUE(PressAndCollect(k, {XK_Control_L, XK_Alt_L, XK_Shift_L}).empty());
  std::vector<unsigned> received = other_.TakeKeyPresses();
  EXPECT_EQ(std::count(received.begin(), received.end(), k), 2);
  // Control+Shift+K is ours, and the focused program never sees the K.
  EXPECT_EQ(PressAndCollect(k, {XK_Control_L, XK_Shift_L}), std::vector<int32_t>{42});
  received = other_.TakeKeyPresses();
  EXPECT_EQ(std::count(received.begin(), received.end(), k), 0);
  // Released: the focused program gets it again.
  registrar_->UnregisterHotKey(42);
  EXPECT_TRUE(PressAndCollect(k, {XK_Control_L, XK_Shift_L}).empty());
  received = other_.TakeKeyPresses();
  EXPECT_EQ(std::count(received.begin(), received.end(), k), 1);
}

TEST_F(HotKeyX11Test, KeyHeldByAnotherClientIsRefusedWithoutPartialGrab) {
  const KeyCode j = other_.Code(XK_j);
  const unsigned num_lock = XkbKeysymToModifiers(other_.display(), XK_Num_Lock);
  // The other client holds only the Num Lock form of Control+Shift+J.
  ASSERT_EQ(other_.Grab(j, ControlMask | ShiftMask | num_lock), 0);
  EXPECT_FALSE(registrar_->RegisterHotKey(43, "xs+j"));
  EXPECT_TRUE(registrar_->registered_hot_keys().empty());
  // None of the other forms stayed with the host: the other client can take them.
  for (unsigned mask : {0u, static_cast<unsigned>(LockMask), LockMask | num_lock}) {
    EXPECT_EQ(other_.Grab(j, ControlMask | ShiftMask | mask), 0) << "lock mask " << mask;
    other_.Ungrab(j, ControlMask | ShiftMask | mask);
  }
  other_.Ungrab(j, ControlMask | ShiftMask | num_lock);
  EXPECT_TRUE(registrar_->RegisterHotKey(43, "xs+j"));  // free now
  // And a key the host holds is refused to the other client.
  EXPECT_EQ(other_.Grab(j, ControlMask | ShiftMask), BadAccess);
}

TEST_F(HotKeyX11Test, RegisteredKeysFollowALayoutChange) {
  SetLayout({"us"});
  registrar_ = std::make_unique<NimbralHotKeyRegistrar>(
      CreateHotKeyPort(), [this](int32_t tag) { tags_.push_back(tag); });
  ASSERT_TRUE(registrar_->RegisterHotKey(44, "xs+z"));
  ASSERT_TRUE(registrar_->RegisterHotKey(45, "xs+k"));
  const KeyCode us_z = registrar_->KeyCodeFor(u'z');
  EXPECT_EQ(PressAndCollect(us_z, {XK_Control_L, XK_Shift_L}), std::vector<int32_t>{44});

  // German layout: z and y trade keys; k stays.
  SetLayout({"de"});
  ASSERT_TRUE(PumpUntil([&]() { return registrar_->KeyCodeFor(u'z') != us_z; }, 10000))
      << "the keymap change was not noticed";
  const KeyCode de_z = registrar_->KeyCodeFor(u'z');
  EXPECT_EQ(de_z, OtherClient().Code(XK_z));  // a new client reads the new keymap
  EXPECT_EQ(PressAndCollect(de_z, {XK_Control_L, XK_Shift_L}), std::vector<int32_t>{44});
  EXPECT_TRUE(PressAndCollect(us_z, {XK_Control_L, XK_Shift_L}).empty());
  EXPECT_EQ(PressAndCollect(other_.Code(XK_k), {XK_Control_L, XK_Shift_L}),
            std::vector<int32_t>{45});

  // A Cyrillic layout first: the k of the second (Latin) group still works.
  SetLayout({"ru,us"});
  ASSERT_TRUE(PumpUntil([&]() { return registrar_->KeyCodeFor(0x43B) != 0; }, 10000));
  const KeyCode k = registrar_->KeyCodeFor(u'k');
  EXPECT_EQ(k, registrar_->KeyCodeFor(0x43B));  // л and k share the key
  EXPECT_EQ(PressAndCollect(k, {XK_Control_L, XK_Shift_L}), std::vector<int32_t>{45});
  SetLayout({"us"});
}

}  // namespace
}  // namespace nimbral
