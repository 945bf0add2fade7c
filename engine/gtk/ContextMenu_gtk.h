#pragma once

namespace nimbral {

class BrowserGtk;

// Hands the web view's context-menu requests to the client's context-menu
// handler, with the type flags of the hit test and the edit flags the
// web-process extension attached; the engine's own menu is shown only when
// the client has no handler.
void ConnectContextMenu(BrowserGtk* browser);

}  // namespace nimbral
