#pragma once

#include <string>

namespace nimbral {

class BrowserFrameWindow;

// The application's main menu: read once from its definition file (the
// resources' "MainMenu.xml"), routed through MenuActionRouter, drawn as the
// menu bar of every main and popup frame window. UI thread only.

// Loads the definition into the main menu and makes the router the target
// of menu commands, the application's menu delegate, and the delegate of the
// submenu of the item tagged 31005 (so that its update runs before it opens).
void InstallMainMenu(const std::string& definition_path);
// Draws the main menu bar in `window` when it is a main or popup window, and
// tells the router when the window becomes active.
void AttachMainMenuBar(BrowserFrameWindow& window);
// Shows the tray item with the dock menu, "Show <name>" and "Quit".
void StartDockTile();

}  // namespace nimbral
