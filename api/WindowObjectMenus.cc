/*
 * Implements the window object's menu members and the routing of menu commands and menu updates to
 * script callbacks held per window with their V8 context. createMenu and showPopupMenu build a
 * MenuObject from an item array, or showPopupMenu takes an existing menu, and the popup runs the
 * update pass over every listed window before the platform shows it. A menu command goes first to
 * the window it was dispatched on, then to each other window in AppWindowList, stopping at the
 * first callback that answers true. Each callback receives the window's own isActive as its second
 * argument.
 */
#include "api/AppMenus.h"
#include "api/AppWindowList.h"
#include "api/MenuObject.h"
#include "api/ScriptBinding.h"
#include "api/WindowObject.h"
#include "core/NimbralSwitches.h"
#include "platform/MenuPlatform.h"

// The window object's menu members (`menu`, `createMenu`, `showPopupMenu`),
// the menu-command dispatch and the menu update.

namespace nimbral {

namespace {

constexpr int32_t kQuitTag = 31017;

// Builds an unowned MenuObject over a new empty Menu. With exactly one argument it is filled from
// that value, and with any other count it stays empty. Assign errors land in `exception`, but the
// menu is still returned.
CefRefPtr<MenuObject> NewMenuObject(const CefV8ValueList& arguments, CefString& exception) {
  CefRefPtr<MenuObject> menu = MenuObject::Create(Menu::Create(std::string()), nullptr);
  if (arguments.size() == 1) menu->Assign(arguments[0], &exception);
  return menu;
}

// Calls `function` in `context` with (first, isActive); true when it answered
// the boolean true.
bool CallMenuCallback(const CefRefPtr<CefV8Context>& context, const CefRefPtr<CefV8Value>& function,
                      CefRefPtr<CefV8Value> first, bool is_active) {
  // A missing function or an invalid context, such as one whose page is gone, counts as unhandled
  // and nothing is called.
  if (!context || !function || !context->IsValid()) return false;
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  if (!function->ExecuteFunctionWithContext(
          context, nullptr, {first, CefV8Value::CreateBool(is_active)}, retval, exception, false)) {
    return false;
  }
  // A thrown exception counts as unhandled, and so does a truthy non-boolean answer such as 1.
  return exception.empty() && retval && retval->IsBool() && retval->GetBoolValue();
}

}  // namespace

void WindowObjectImpl::CreateMenu(ScriptCall& call) {
  CefRefPtr<MenuObject> menu = NewMenuObject(call.arguments, call.exception);
  // On an Assign error nothing is returned and the text stays in call.exception.
  if (call.exception.empty()) call.Return(menu->CreateScriptValue());
}

// showPopupMenu(menu or items, x, y[, ...]): x and y are checked by the table.
void WindowObjectImpl::ShowPopupMenu(ScriptCall& call) {
  CefRefPtr<MenuObject> menu;
  // An array is wrapped in a fresh menu. Any other value must already be bound to a MenuObject;
  // otherwise FromValue yields nothing and the call returns quietly.
  if (call[0]->IsArray()) {
    menu = NewMenuObject({call[0]}, call.exception);
    if (!call.exception.empty()) return;
  } else {
    menu = MenuObject::FromValue(call[0]);
  }
  if (!menu || !menu->menu()) return;
  menu->StartTracking();
  // Update callbacks run before the popup and may close this window, so frame_ and browser_ are
  // checked afterwards.
  RunMenuUpdate(menu);
  if (!frame_ || !browser_) return;
  // When the platform fails to show the popup, the tracking started above is ended here.
  if (!MenuPlatform::Default().ShowPopup(browser_->GetWindowHandle(), menu->menu(), call.Int(1),
                                         call.Int(2))) {
    menu->EndTracking();
  }
}

CefRefPtr<MenuObject> WindowObjectImpl::EnsureMenu() {
  // Created lazily over the application's main menu, with this window as owner.
  if (!menu_) menu_ = MenuObject::Create(AppMainMenuObject()->menu(), this);
  return menu_;
}

void WindowObjectImpl::ReleaseMenu() {
  // The owner is cleared only while it still points here, so a MenuObject held elsewhere keeps no
  // pointer to this window.
  if (menu_ && menu_->owner_window() == this) menu_->set_owner_window(nullptr);
  menu_ = nullptr;
}

bool WindowObjectImpl::HandleMenuCommand(int32_t tag) {
  if (!menu_command_callback_ || !menu_context_) return false;
  std::shared_ptr<MenuItem> item;
  // The quit tag gets a new item carrying just that tag instead of a lookup through
  // FindMenuCommandItem.
  if (tag == kQuitTag) {
    item = MenuItem::Create();
    item->set_tag(kQuitTag);
  } else {
    item = FindMenuCommandItem(tag);
  }
  if (!item) return false;
  // Kept: the callback may close this window.
  CefRefPtr<CefV8Context> context = menu_context_;
  CefRefPtr<CefV8Value> callback = menu_command_callback_;
  return CallMenuCallback(context, callback, FullItemDescription(*item), IsActive());
}

bool WindowObjectImpl::DispatchMenuCommand(int tag) {
  NIMBRAL_TRACE(kTraceApp) << "WindowObjectImpl::DispatchMenuCommand tag:" << tag;
  // Holds this object alive while callbacks run, since one may close the window and drop the
  // list's reference.
  std::shared_ptr<WindowObjectImpl> keep = shared_from_this();
  if (HandleMenuCommand(tag)) return true;
  for (const std::shared_ptr<WindowObjectImpl>& other : AppWindowList::GetInstance()->windows()) {
    // Skips this window so its callback is not asked twice.
    if (other.get() == this) continue;
    if (other->HandleMenuCommand(tag)) return true;
  }
  return false;
}

void RunMenuUpdate(const CefRefPtr<MenuObject>& menu) {
  if (!menu) return;
  for (const std::shared_ptr<WindowObjectImpl>& window : AppWindowList::GetInstance()->windows()) {
    // Windows without an update callback or context are skipped. Answers are ignored, so every
    // remaining window hears the update.
    if (!window->menu_update_callback() || !window->menu_context()) continue;
    CefRefPtr<CefV8Context> context = window->menu_context();
    CefRefPtr<CefV8Value> callback = window->menu_update_callback();
    CallMenuCallback(context, callback, menu->CreateScriptValue(), window->IsActive());
  }
}

}  // namespace nimbral
