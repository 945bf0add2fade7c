#include "main/MainMenu.h"

#include "core/AppConfig.h"
#include "core/ApplicationMenus.h"
#include "core/AutostartEntry.h"
#include "core/MenuDefinitionReader.h"
#include "core/NimbralSwitches.h"
#include "main/BrowserFrameWindow.h"
#include "main/ClientHandler.h"
#include "main/MenuActionRouter.h"
#include "main/WindowType.h"
#include "platform/DockTile.h"
#include "platform/MenuPlatform.h"

namespace nimbral {
namespace {

const int32_t kWindowSubmenuTag = 31005;

}  // namespace

void InstallMainMenu(const std::string& definition_path) {
  MenuActionRouter* router = MenuActionRouter::GetInstance();
  SetMenuActionHandler(router);
  SetApplicationMenuDelegate(router);
  std::shared_ptr<Menu> main_menu = ApplicationMenus::GetInstance()->main_menu();
  if (!ReadMenuDefinitionFile(definition_path, main_menu.get())) {
    NIMBRAL_LOG(kLogError) << "Cannot read the main menu from " << definition_path;
  }
  std::shared_ptr<MenuItem> window_item = main_menu->ItemWithTag(kWindowSubmenuTag);
  if (window_item && window_item->submenu()) window_item->submenu()->set_delegate(router);
}

void AttachMainMenuBar(BrowserFrameWindow& window) {
  int type = window.browser_window_type();
  if (type != kMainWindowType && type != kPopupWindowType) return;
  WindowHandle handle = window.handle();
  MenuPlatform::Default().AttachMenuBar(
      handle, ApplicationMenus::GetInstance()->main_menu(),
      [handle]() { MenuActionRouter::GetInstance()->WindowActivated(handle); });
}

void StartDockTile() {
  const AppConfig* config = AppConfig::GetInstance();
  std::string name = config ? config->name() : std::string();
  DockTileHooks hooks;
  hooks.on_show = []() {
    auto handler = ClientHandler::GetInstance();
    if (BrowserFrameWindow* window = handler ? handler->main_window() : nullptr) window->Show();
  };
  hooks.on_quit = []() { MenuActionRouter::GetInstance()->host_actions().Quit(); };
  hooks.main_window = []() -> uintptr_t {
    auto handler = ClientHandler::GetInstance();
    BrowserFrameWindow* window = handler ? handler->main_window() : nullptr;
    return window ? static_cast<uintptr_t>(window->handle()) : 0;
  };
  std::string icon_theme_path = config ? config->resources_dir() + "/icons" : std::string();
  DockTile::Default().Start(ApplicationMenus::GetInstance()->dock_menu(), name, kDesktopId,
                            icon_theme_path, std::move(hooks));
}

}  // namespace nimbral
