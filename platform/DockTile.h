#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Menu.h"

namespace nimbral {

// The dock tile of the desktop: a tray item (StatusNotifierItem) showing the
// dock menu, and the launcher badge (com.canonical.Unity.LauncherEntry).
// UI thread only. The default shows nothing.
class DockTile {
 public:
  virtual ~DockTile() = default;

  // Shows the tray item; its menu draws `dock_menu`, then a separator,
  // "Show <name>" (`on_show`) and "Quit" (`on_quit`). Desktop services are
  // reached without blocking.
  virtual void Start(std::shared_ptr<Menu> dock_menu, const std::string& app_name,
                     const std::string& desktop_id, std::function<void()> on_show,
                     std::function<void()> on_quit) {}
  // The badge: `text` labels the tray item; the launcher shows `count`
  // when the text is not empty and the count not 0.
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
