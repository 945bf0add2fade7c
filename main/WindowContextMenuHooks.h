#pragma once

#include "api/AppContextMenu.h"
#include "main/FrameWindowRegistry.h"

namespace nimbral {

// The page context menu's way to the window object of the browser's frame
// window: its `oncontextmenu` callback and its menu-command dispatch.
class WindowContextMenuHooks : public ContextMenuWindowHooks {
 public:
  explicit WindowContextMenuHooks(FrameWindowRegistry& windows) : windows_(windows) {}

  void CallOnContextMenu(Browser& browser, CefRefPtr<CefV8Value> menu) override;
  bool IsWindowOpen(Browser& browser) override;
  void DispatchMenuCommand(Browser& browser, int32_t tag) override;

 private:
  FrameWindowRegistry& windows_;
};

}  // namespace nimbral
