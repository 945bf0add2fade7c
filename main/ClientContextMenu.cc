#include "main/ClientContextMenu.h"

#include "api/AppContextMenu.h"
#include "engine/Tasks.h"

namespace nimbral {

bool ClientContextMenu::OnContextMenu(std::shared_ptr<Browser> browser,
                                      const ContextMenuRequest& request) {
  NIMBRAL_REQUIRE_UI_THREAD();
  nimbral::OnContextMenu(std::move(browser), request);
  return true;
}

}  // namespace nimbral
