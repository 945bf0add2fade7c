#include "core/ApplicationMenus.h"

namespace nimbral {

ApplicationMenus* ApplicationMenus::GetInstance() {
  static ApplicationMenus* instance = new ApplicationMenus();  // kept until exit
  return instance;
}

ApplicationMenus::ApplicationMenus()
    : main_menu_(Menu::Create("MainMenu")), dock_menu_(Menu::Create("dock")) {}

void ApplicationMenus::ResetForTesting() {
  main_menu_->RemoveAll();
  dock_menu_->RemoveAll();
}

}  // namespace nimbral
