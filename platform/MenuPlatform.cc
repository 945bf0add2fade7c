#include "platform/MenuPlatform.h"
#include "platform/DockTile.h"

namespace nimbral {
namespace {

MenuPlatform* g_menu_platform = nullptr;
DockTile* g_dock_tile = nullptr;

}  // namespace

MenuPlatform& MenuPlatform::Default() {
  static MenuPlatform* nothing = new MenuPlatform();
  return g_menu_platform ? *g_menu_platform : *nothing;
}

void MenuPlatform::SetDefault(MenuPlatform* platform) { g_menu_platform = platform; }

DockTile& DockTile::Default() {
  static DockTile* nothing = new DockTile();
  return g_dock_tile ? *g_dock_tile : *nothing;
}

void DockTile::SetDefault(DockTile* tile) { g_dock_tile = tile; }

}  // namespace nimbral
