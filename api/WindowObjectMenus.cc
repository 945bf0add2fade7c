#include "api/WindowObject.h"

// The window object's menu members: `menu`, `createMenu`, `showPopupMenu`.

namespace nimbral {

bool WindowObjectImpl::ExecuteMenuMember(int index, const CefV8ValueList& arguments,
                                         CefRefPtr<CefV8Value>& retval, CefString& exception) {
  return false;
}

bool WindowObjectImpl::GetMenuProperty(int index, CefRefPtr<CefV8Value>& retval) { return false; }

void WindowObjectImpl::SetMenuProperty(int index, CefRefPtr<CefV8Value> value) {}

void WindowObjectImpl::ReleaseMenu() {}

bool WindowObjectImpl::DispatchMenuCommand(int tag) { return false; }

}  // namespace nimbral
