#pragma once

#include "engine/ContextMenu.h"

namespace nimbral {

// The client's context-menu role: every page context menu is the host's own
// (the app object's OnContextMenu); the engine's default menu never shows.
class ClientContextMenu : public ContextMenuHandler {
 public:
  bool OnContextMenu(std::shared_ptr<Browser> browser, const ContextMenuRequest& request) override;
};

}  // namespace nimbral
