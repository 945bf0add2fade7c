#pragma once

#include <memory>
#include <string>

#include "engine/Browser.h"

namespace nimbral {

// Type flags of a context-menu request: what is under the pointer.
enum ContextMenuType : int {
  kContextMenuPage = 0x1,
  kContextMenuFrame = 0x2,
  kContextMenuLink = 0x4,
  kContextMenuImage = 0x8,
  kContextMenuSelection = 0x10,
  kContextMenuEditable = 0x20,
};

// Edit flags of a context-menu request: which commands can run now.
enum ContextMenuEdit : int {
  kContextMenuCanUndo = 0x1,
  kContextMenuCanRedo = 0x2,
  kContextMenuCanCut = 0x4,
  kContextMenuCanCopy = 0x8,
  kContextMenuCanPaste = 0x10,
  kContextMenuCanDelete = 0x20,
  kContextMenuCanSelectAll = 0x40,
  kContextMenuCanGoForward = 0x10000000,
  kContextMenuCanGoBack = 0x20000000,
};

// A page's request for a context menu, at (x, y) in the browser's view.
struct ContextMenuRequest {
  int type_flags = 0;
  int edit_flags = 0;
  int x = 0;
  int y = 0;
  std::string link_url;
  std::string image_url;
};

// Context menus. Runs on the UI thread.
class ContextMenuHandler {
 public:
  virtual ~ContextMenuHandler() = default;
  // True when the host showed (or deliberately did not show) its own menu;
  // false lets the engine show its default one.
  virtual bool OnContextMenu(std::shared_ptr<Browser> browser,
                             const ContextMenuRequest& request) = 0;
};

}  // namespace nimbral
