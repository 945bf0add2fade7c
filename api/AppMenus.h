#pragma once

#include "api/MenuObject.h"

namespace nimbral {

// The app object's menu objects, created on first use and kept until exit:
// `app.menu` wraps the main menu bar, `app.dockMenu` the dock menu.
CefRefPtr<MenuObject> AppMainMenuObject();
CefRefPtr<MenuObject> AppDockMenuObject();

}  // namespace nimbral
