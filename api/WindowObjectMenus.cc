#include "api/AppMenus.h"
#include "api/AppWindowList.h"
#include "api/BridgeUtil.h"
#include "api/MenuObject.h"
#include "api/WindowObject.h"
#include "api/WindowObjectMembers.h"
#include "core/NimbralSwitches.h"
#include "platform/MenuPlatform.h"

// The window object's menu members (`menu`, `createMenu`, `showPopupMenu`),
// the menu-command dispatch and the menu update.

namespace nimbral {

using namespace window_members;
namespace {

constexpr int32_t kQuitTag = 31017;

CefRefPtr<MenuObject> NewMenuObject(const CefV8ValueList& arguments, CefString& exception) {
  CefRefPtr<MenuObject> menu = MenuObject::Create(Menu::Create(std::string()), nullptr);
  if (arguments.size() == 1) menu->Assign(arguments[0], &exception);
  return menu;
}

// Calls `function` in `context` with (first, isActive); true when it answered
// the boolean true.
bool CallMenuCallback(const CefRefPtr<CefV8Context>& context, const CefRefPtr<CefV8Value>& function,
                      CefRefPtr<CefV8Value> first, bool is_active) {
  if (!context || !function || !context->IsValid()) return false;
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  if (!function->ExecuteFunctionWithContext(
          context, nullptr, {first, CefV8Value::CreateBool(is_active)}, retval, exception, false)) {
    return false;
  }
  return exception.empty() && retval && retval->IsBool() && retval->GetBoolValue();
}

}  // namespace

bool WindowObjectImpl::ExecuteMenuMember(int index, const CefV8ValueList& arguments,
                                         CefRefPtr<CefV8Value>& retval, CefString& exception) {
  if (index == kCreateMenu) {
    CefRefPtr<MenuObject> menu = NewMenuObject(arguments, exception);
    if (exception.empty()) retval = menu->CreateScriptValue();
    return true;
  }
  if (index != kShowPopupMenu) return false;
  if (arguments.size() != 3 && arguments.size() != 4) {
    SetException(exception, kInvalidArgumentCount);
    return true;
  }
  if (!arguments[1]->IsInt() || !arguments[2]->IsInt()) {
    SetException(exception, kInvalidArgumentType);
    return true;
  }
  CefRefPtr<MenuObject> menu;
  if (arguments[0]->IsArray()) {
    menu = NewMenuObject({arguments[0]}, exception);
    if (!exception.empty()) return true;
  } else {
    menu = MenuObject::FromValue(arguments[0]);
  }
  if (!menu || !menu->menu()) return true;
  menu->StartTracking();
  RunMenuUpdate(menu);
  if (!frame_ || !browser_) return true;
  if (!MenuPlatform::Default().ShowPopup(browser_->GetWindowHandle(), menu->menu(),
                                         arguments[1]->GetIntValue(),
                                         arguments[2]->GetIntValue())) {
    menu->EndTracking();
  }
  return true;
}

bool WindowObjectImpl::GetMenuProperty(int index, CefRefPtr<CefV8Value>& retval) {
  if (index != kMenu) return false;
  retval = EnsureMenu()->CreateScriptValue();
  return true;
}

void WindowObjectImpl::SetMenuProperty(int index, CefRefPtr<CefV8Value> value,
                                       CefString* exception) {
  if (index != kMenu) return;
  EnsureMenu()->Assign(value, exception);
}

CefRefPtr<MenuObject> WindowObjectImpl::EnsureMenu() {
  if (!menu_) menu_ = MenuObject::Create(AppMainMenuObject()->menu(), this);
  return menu_;
}

void WindowObjectImpl::ReleaseMenu() {
  if (menu_ && menu_->owner_window() == this) menu_->set_owner_window(nullptr);
  menu_ = nullptr;
}

bool WindowObjectImpl::HandleMenuCommand(int32_t tag) {
  if (!menu_command_callback_ || !menu_context_) return false;
  std::shared_ptr<MenuItem> item;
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
  std::shared_ptr<WindowObjectImpl> keep = shared_from_this();
  if (HandleMenuCommand(tag)) return true;
  for (const std::shared_ptr<WindowObjectImpl>& other : AppWindowList::GetInstance()->windows()) {
    if (other.get() == this) continue;
    if (other->HandleMenuCommand(tag)) return true;
  }
  return false;
}

void RunMenuUpdate(const CefRefPtr<MenuObject>& menu) {
  if (!menu) return;
  for (const std::shared_ptr<WindowObjectImpl>& window : AppWindowList::GetInstance()->windows()) {
    if (!window->menu_update_callback() || !window->menu_context()) continue;
    CefRefPtr<CefV8Context> context = window->menu_context();
    CefRefPtr<CefV8Value> callback = window->menu_update_callback();
    CallMenuCallback(context, callback, menu->CreateScriptValue(), window->IsActive());
  }
}

}  // namespace nimbral
