#include "api/AppMenus.h"

#include "core/ApplicationMenus.h"

namespace nimbral {

CefRefPtr<MenuObject> AppMainMenuObject() {
  static auto* object =
      new CefRefPtr<MenuObject>(MenuObject::Create(ApplicationMenus::GetInstance()->main_menu()));
  return *object;
}

CefRefPtr<MenuObject> AppDockMenuObject() {
  static auto* object =
      new CefRefPtr<MenuObject>(MenuObject::Create(ApplicationMenus::GetInstance()->dock_menu()));
  return *object;
}

}  // namespace nimbral
