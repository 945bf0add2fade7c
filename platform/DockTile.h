#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Menu.h"

namespace nimbral {

// What the tray item does for the host.
struct DockTileHooks {
  std::function<void()> on_show;  // presents the main window
  std::function<void()> on_quit;
  // The main window's native handle (0 when there is none), for hosts that
  // want to know which window the item stands for.
  std::function<uintptr_t()> main_window;
};

// The dock tile of the desktop: a tray item (StatusNotifierItem, or an older
// tray icon where no tray host speaks it) showing the dock menu, and the
// launcher badge (com.canonical.Unity.LauncherEntry).
// UI thread only. The default shows nothing.
class DockTile {
 public:
  virtual ~DockTile() = default;

  // Shows the tray item; its menu draws `dock_menu`, then a separator,
  // "Show <name>" (`hooks.on_show`) and "Quit" (`hooks.on_quit`). A click on
  // the item presents the main window. Desktop services are reached without
  // blocking.
  virtual void Start(std::shared_ptr<Menu> dock_menu, const std::string& app_name,
                     const std::string& desktop_id, const std::string& icon_theme_path,
                     DockTileHooks hooks) {}
  // The badge: `text` is drawn on the tray icon, named in its tool tip and
  // labels the item where the tray host draws labels;
  // the launcher shows `count` when the text is not empty and the count not 0.
  virtual void SetBadge(const std::string& text, int32_t count) {}
  // The tray item's attention status, lit while a window asks for attention.
  virtual void SetAttention(bool on) {}

  // The process's dock tile: the one given to SetDefault (not owned), else
  // one that shows nothing.
  static DockTile& Default();
  static void SetDefault(DockTile* tile);
};

// The dock tile of this desktop. Defined by the platform implementation, so
// only the executable links it.
std::unique_ptr<DockTile> CreateDockTile();

}  // namespace nimbral
