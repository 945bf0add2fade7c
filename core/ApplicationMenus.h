#pragma once

#include <memory>

#include "core/Menu.h"

namespace nimbral {

// The application's two menus, created on first use and kept until exit: the
// main menu bar (every frame window draws it) and the dock menu (the tray
// item draws it), titled "dock". UI thread only.
class ApplicationMenus {
 public:
  static ApplicationMenus* GetInstance();

  const std::shared_ptr<Menu>& main_menu() const { return main_menu_; }
  const std::shared_ptr<Menu>& dock_menu() const { return dock_menu_; }

  // Empties both menus (their observers stay).
  void ResetForTesting();

 private:
  ApplicationMenus();

  std::shared_ptr<Menu> main_menu_;
  std::shared_ptr<Menu> dock_menu_;
};

}  // namespace nimbral
