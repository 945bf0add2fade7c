#pragma once

#include "bridge/host/CefV8.h"

namespace nimbral {

class BrowserFrameWindow;

// The `appWindow` of a page: a new script object of the window object of the
// frame window whose browser shows the page (nullptr when none does). A main
// frame whose browser has no frame window yet (a popup's first document can
// come before its window) is remembered and gets its `appWindow` from
// InstallPendingWindowObjects.
CefRefPtr<CefV8Value> WindowObjectForFrame(const ScriptFrame& frame);

// Gives the remembered contexts of `window`'s browser their `appWindow`.
void InstallPendingWindowObjects(BrowserFrameWindow& window);

}  // namespace nimbral
