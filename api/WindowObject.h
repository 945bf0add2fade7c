#pragma once

#include <memory>
#include <string>

#include "api/CefV8Callback.h"
#include "api/MenuObject.h"
#include "api/WindowFrame.h"
#include "bridge/host/CefV8.h"
#include "engine/Browser.h"

namespace nimbral {

struct ScriptCall;

// The native side of `appWindow`: one per frame window, created on first
// request and kept across page loads (each page gets a new script object
// bound to it). UI thread only.
class WindowObjectImpl : public std::enable_shared_from_this<WindowObjectImpl> {
 public:
  WindowObjectImpl(std::shared_ptr<Browser> browser, WindowFrame* frame);
  ~WindowObjectImpl();
  WindowObjectImpl(const WindowObjectImpl&) = delete;
  WindowObjectImpl& operator=(const WindowObjectImpl&) = delete;

  // A new script object bound to this window object.
  CefRefPtr<CefV8Value> CreateScriptObject();
  // The window object a script value is bound to, or nullptr.
  static std::shared_ptr<WindowObjectImpl> FromScriptObject(CefRefPtr<CefV8Value> value);

  // Fires `onmove` / `onclose` when set.
  void FireOnMove();
  void FireOnClose();
  // Removes the cloak when there is one.
  void Uncloak();
  // The frame window is going away: releases the browser and every callback
  // and context it holds; script objects bound to it stop working.
  void OnDestroy();

  // Offers the menu command `tag` to this window's command callback, then to
  // the other windows of the application's list; true when one handled it.
  bool DispatchMenuCommand(int tag);

  // The window is key, not minimised and visible.
  bool IsActive() const;
  bool IsBound() const { return frame_ != nullptr; }
  bool HasCloak() const { return cloaked_; }
  const std::string& name() const { return name_; }
  const std::shared_ptr<Browser>& browser() const { return browser_; }
  WindowFrame* frame() const { return frame_; }

  // The `oncontextmenu` callback (the page context menu calls it), or nullptr.
  const std::shared_ptr<CefV8Callback>& context_menu_callback() const {
    return context_menu_callback_;
  }
  // setMenuCallbacks: the command and update callbacks and their context.
  const CefRefPtr<CefV8Context>& menu_context() const { return menu_context_; }
  const CefRefPtr<CefV8Value>& menu_command_callback() const { return menu_command_callback_; }
  const CefRefPtr<CefV8Value>& menu_update_callback() const { return menu_update_callback_; }

 private:
  struct Binding;
  struct Members;
  class Binder;

  // The menu members (menu, createMenu, showPopupMenu).
  void CreateMenu(ScriptCall& call);
  void ShowPopupMenu(ScriptCall& call);
  void ReleaseMenu();
  CefRefPtr<MenuObject> EnsureMenu();
  // This window's own command callback; true when it handled the command.
  bool HandleMenuCommand(int32_t tag);

  // Members with more than a line of work; their argument counts (and
  // center's type) are checked by the member table.
  void Center(ScriptCall& call);
  void FitToScreen(ScriptCall& call);
  void Cloak(ScriptCall& call);
  // (width, height[, animate]), the first two checked.
  void Resize(const ScriptCall& call, bool by);
  void MoveTo(int x, int y);
  bool IsRectVisibleToUser(CefRefPtr<CefV8Value> rect, bool exclude_pointer) const;
  void Signal(ScriptCall& call);
  void SetMenuCallbacks(ScriptCall& call);
  void BringToForeground();
  void SetZoomed(bool zoomed);
  CefRefPtr<CefV8Value> Display() const;
  void OnCloakPainted();

  static CefRefPtr<CefV8Value> CallbackValue(const std::shared_ptr<CefV8Callback>& callback);
  static void StoreCallback(std::shared_ptr<CefV8Callback>& slot, CefRefPtr<CefV8Value> value);
  static void Fire(const std::shared_ptr<CefV8Callback>& callback);

  bool owned_ = false;
  std::shared_ptr<Browser> browser_;
  WindowFrame* frame_;
  bool cloaked_ = false;
  std::shared_ptr<CefV8Callback> cloak_callback_;
  int32_t snap_threshold_ = 0;
  int32_t extra_width_ = 0;
  int32_t extra_height_ = 0;
  std::shared_ptr<CefV8Callback> context_menu_callback_;
  std::shared_ptr<CefV8Callback> close_callback_;
  std::shared_ptr<CefV8Callback> move_callback_;
  CefRefPtr<CefV8Context> menu_context_;
  CefRefPtr<CefV8Value> menu_command_callback_;
  CefRefPtr<CefV8Value> menu_update_callback_;
  CefRefPtr<MenuObject> menu_;
  std::string name_;
  std::shared_ptr<Binding> binding_;
  std::shared_ptr<Binder> binder_;
};

// The menu update: every listed window's update callback hears of `menu`
// (with its own isActive) before the menu opens.
void RunMenuUpdate(const CefRefPtr<MenuObject>& menu);

// The text thrown by calls on a script object whose window is gone.
extern const char kNotBoundWindowObject[];  // "This is not a bound window object."

}  // namespace nimbral
