#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Menu.h"

namespace nimbral {

// What the about box says.
struct AboutInfo {
  std::string name;
  std::string version;
  std::string description;
  std::string website;
  std::string license;
  std::string icon_name;  // looked up in the icon theme, which knows the application folder
  uintptr_t parent = 0;
};

// How the desktop draws the model's menus (core/Menu.h) and the few desktop
// services around them. UI thread only. The default draws nothing.
class MenuPlatform {
 public:
  virtual ~MenuPlatform() = default;

  // Draws `menu` as the menu bar of the frame window `window` (its native
  // handle), with the items' key equivalents as the window's accelerators.
  // `on_activated` runs each time the window becomes the active window. The
  // bar lives as long as the window.
  virtual void AttachMenuBar(uintptr_t window, std::shared_ptr<Menu> menu,
                             std::function<void()> on_activated) {}
  // Pops `menu` up over the web view of `window`: at the pointer when a mouse
  // press asked for it, else at (x, y) in the view's coordinates. Returns at
  // once; the menu's delegate hears MenuWillOpen and MenuDidClose, and the
  // chosen item's action runs after the close. False when nothing was shown.
  virtual bool ShowPopup(uintptr_t window, std::shared_ptr<Menu> menu, int x, int y) {
    return false;
  }
  // True while a modal dialog (an alert, a page's prompt) is shown.
  virtual bool IsModalDialogShown() const { return false; }
  // The about box, over `about.parent` (a frame window's native handle, 0
  // for none).
  virtual void ShowAboutDialog(const AboutInfo& about) {}
  // Replaces the clipboard's contents with `text`.
  virtual void SetClipboardText(const std::string& text) {}

  // The process's platform: the one given to SetDefault (not owned), else
  // one that draws nothing.
  static MenuPlatform& Default();
  static void SetDefault(MenuPlatform* platform);
};

// The menus of this desktop. Defined by the platform implementation, so only
// the executable links it.
std::unique_ptr<MenuPlatform> CreateMenuPlatform();

}  // namespace nimbral
