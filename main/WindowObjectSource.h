#pragma once

#include "engine/CefV8.h"

namespace nimbral {

// The `appWindow` of a page: a new script object of the window object of the
// frame window whose browser shows the page (nullptr when none does).
CefRefPtr<CefV8Value> WindowObjectForFrame(const ScriptFrame& frame);

}  // namespace nimbral
