// Global hot keys on X11: passive key grabs on the root window, presses read
// through a GDK filter, key codes from the XKB keymap.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "platform/HotKeys.h"
#include "platform/gtk/PortalHotKeyPort_gtk.h"

namespace nimbral {
namespace {

KeySym KeySymOf(FunctionKey key) {
  switch (key) {
    case FunctionKey::kUp:
      return XK_Up;
    case FunctionKey::kDown:
      return XK_Down;
    case FunctionKey::kLeft:
      return XK_Left;
    case FunctionKey::kRight:
      return XK_Right;
    case FunctionKey::kInsert:
      return XK_Insert;
    case FunctionKey::kHelp:
      return XK_Help;
    case FunctionKey::kHome:
      return XK_Home;
    case FunctionKey::kEnd:
      return XK_End;
    case FunctionKey::kPageUp:
      return XK_Page_Up;
    case FunctionKey::kPageDown:
      return XK_Page_Down;
    case FunctionKey::kForwardDelete:
      return XK_Delete;
    default:  // kF1 ... kF20 are consecutive, as are XK_F1 ... XK_F20
      return XK_F1 + (static_cast<int>(key) - static_cast<int>(FunctionKey::kF1));
  }
}

// The host's modifier flags as X11 modifier bits, the same way round as menu
// shortcuts: Command is Control, Control is Super (Mod4), Option is Alt (Mod1).
unsigned ToX11(uint32_t modifiers) {
  unsigned mask = 0;
  if (modifiers & kHotKeyCommand) mask |= ControlMask;
  if (modifiers & kHotKeyShift) mask |= ShiftMask;
  if (modifiers & kHotKeyOption) mask |= Mod1Mask;
  if (modifiers & kHotKeyControl) mask |= Mod4Mask;
  return mask;
}

uint32_t FromX11(unsigned state) {
  uint32_t modifiers = 0;
  if (state & ControlMask) modifiers |= kHotKeyCommand;
  if (state & ShiftMask) modifiers |= kHotKeyShift;
  if (state & Mod1Mask) modifiers |= kHotKeyOption;
  if (state & Mod4Mask) modifiers |= kHotKeyControl;
  return modifiers;
}

class X11HotKeyPort : public HotKeyPort {
 public:
  X11HotKeyPort() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    display_ = display;
    xdisplay_ = GDK_DISPLAY_XDISPLAY(display);
    root_ = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    gdk_window_add_filter(root_, &X11HotKeyPort::Filter, this);
    keymap_ = gdk_keymap_get_for_display(display);
    keys_changed_ =
        g_signal_connect(keymap_, "keys-changed", G_CALLBACK(&X11HotKeyPort::OnKeysChanged), this);
    ReadLockMasks();
  }

  ~X11HotKeyPort() override {
    if (!display_) return;
    for (const auto& [combination, variants] : grabs_) UngrabVariants(combination.first, variants);
    g_signal_handler_disconnect(keymap_, keys_changed_);
    gdk_window_remove_filter(root_, &X11HotKeyPort::Filter, this);
  }

  bool IsAvailable() override { return display_ != nullptr; }

  // The base level (no modifiers) of every key in every group.
  KeyboardLayout ReadLayout() override {
    KeyboardLayout layout;
    XkbDescPtr xkb = XkbGetMap(xdisplay_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb) return layout;
    int groups = 0;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
      groups = std::max(groups, static_cast<int>(XkbKeyNumGroups(xkb, code)));
    }
    layout.min_key_code = xkb->min_key_code;
    layout.groups.assign(groups, std::vector<uint32_t>(xkb->max_key_code - xkb->min_key_code + 1));
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
      const int key_groups = XkbKeyNumGroups(xkb, code);
      if (key_groups == 0) continue;
      for (int group = 0; group < groups; ++group) {
        // A key with fewer groups wraps, as XKB does by default.
        KeySym sym = XkbKeySymEntry(xkb, code, 0, group % key_groups);
        layout.groups[group][code - xkb->min_key_code] = gdk_keyval_to_unicode(sym);
      }
    }
    XkbFreeKeyboard(xkb, 0, True);
    XkbStateRec state;
    if (XkbGetState(xdisplay_, XkbUseCoreKbd, &state) == Success && state.group < groups) {
      layout.current_group = state.group;
    }
    return layout;
  }

  uint32_t KeyCodeOf(FunctionKey key) override {
    return XKeysymToKeycode(xdisplay_, KeySymOf(key));
  }

  // One grab per lock state (none, Caps Lock, Num Lock, both), all or none:
  // a BadAccess on any of them (another client holds it) undoes the others.
  bool Grab(uint32_t key_code, uint32_t modifiers) override {
    if (key_code == 0) return false;  // AnyKey: never the whole keyboard
    const unsigned mask = ToX11(modifiers);
    std::vector<unsigned> variants = {mask, mask | LockMask};
    if (num_lock_mask_) {
      variants.push_back(mask | num_lock_mask_);
      variants.push_back(mask | num_lock_mask_ | LockMask);
    }
    const Window root = GDK_WINDOW_XID(root_);
    gdk_x11_display_error_trap_push(display_);
    for (unsigned variant : variants) {
      XGrabKey(xdisplay_, key_code, variant, root, False, GrabModeAsync, GrabModeAsync);
    }
    const int error = gdk_x11_display_error_trap_pop(display_);
    if (error) {
      UngrabVariants(key_code, variants);
      NIMBRAL_LOG(kLogWarning) << "HotKeyPort: key code " << key_code << " with modifiers " << mask
                               << " is grabbed by another client (X error " << error << ")";
      return false;
    }
    grabs_[{key_code, modifiers}] = std::move(variants);
    return true;
  }

  void Ungrab(uint32_t key_code, uint32_t modifiers) override {
    auto found = grabs_.find({key_code, modifiers});
    if (found == grabs_.end()) return;
    UngrabVariants(key_code, found->second);
    grabs_.erase(found);
    held_.erase(key_code);
  }

  void SetHandlers(PressedHandler pressed, std::function<void()> layout_changed) override {
    pressed_ = std::move(pressed);
    layout_changed_ = std::move(layout_changed);
  }

 private:
  void UngrabVariants(uint32_t key_code, const std::vector<unsigned>& variants) {
    const Window root = GDK_WINDOW_XID(root_);
    gdk_x11_display_error_trap_push(display_);
    for (unsigned variant : variants) XUngrabKey(xdisplay_, key_code, variant, root);
    // Released at once, not when the toolkit next flushes: the key may be
    // pressed, or grabbed by another program, right after this returns.
    XSync(xdisplay_, False);
    gdk_x11_display_error_trap_pop_ignored(display_);
  }

  // The modifier bit Num Lock sets, from the modifier map (often Mod2).
  void ReadLockMasks() {
    num_lock_mask_ = 0;
    const KeyCode num_lock = XKeysymToKeycode(xdisplay_, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(xdisplay_);
    if (!map) return;
    for (int modifier = 0; modifier < 8 && num_lock; ++modifier) {
      for (int i = 0; i < map->max_keypermod; ++i) {
        if (map->modifiermap[modifier * map->max_keypermod + i] == num_lock) {
          num_lock_mask_ = 1u << modifier;
        }
      }
    }
    XFreeModifiermap(map);
  }

  // A grabbed key's press comes to the root window. Auto-repeat sends more
  // presses while the key is held; only the first counts.
  static GdkFilterReturn Filter(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* port = static_cast<X11HotKeyPort*>(data);
    const XEvent* event = static_cast<XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const uint32_t key_code = event->xkey.keycode;
    const uint32_t modifiers = FromX11(event->xkey.state);
    if (event->type == KeyRelease) {
      port->held_.erase(key_code);
      return GDK_FILTER_CONTINUE;
    }
    if (!port->grabs_.count({key_code, modifiers})) return GDK_FILTER_CONTINUE;
    if (!port->held_.insert(key_code).second) return GDK_FILTER_REMOVE;
    if (port->pressed_) {
      PressedHandler pressed = port->pressed_;  // the handler may change the handlers
      pressed(key_code, modifiers);
    }
    return GDK_FILTER_REMOVE;
  }

  // A new keyboard or keymap (XKB new-keyboard or map notify; setxkbmap).
  static void OnKeysChanged(GdkKeymap*, gpointer data) {
    auto* port = static_cast<X11HotKeyPort*>(data);
    port->ReadLockMasks();
    port->held_.clear();
    if (port->layout_changed_) {
      std::function<void()> changed = port->layout_changed_;
      changed();
    }
  }

  GdkDisplay* display_ = nullptr;
  Display* xdisplay_ = nullptr;
  GdkWindow* root_ = nullptr;
  GdkKeymap* keymap_ = nullptr;
  gulong keys_changed_ = 0;
  unsigned num_lock_mask_ = 0;
  // Each grab with the lock variants it was made with.
  std::map<std::pair<uint32_t, uint32_t>, std::vector<unsigned>> grabs_;
  std::set<uint32_t> held_;
  PressedHandler pressed_;
  std::function<void()> layout_changed_;
};

}  // namespace

// A Wayland session takes hot keys through the desktop portal: a grab through
// XWayland would only see keys while one of the host's windows has the focus.
std::unique_ptr<HotKeyPort> CreateHotKeyPort() {
  if (IsWaylandSession()) return CreatePortalHotKeyPort();
  return std::make_unique<X11HotKeyPort>();
}

}  // namespace nimbral
