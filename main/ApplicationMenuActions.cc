#include "main/ApplicationMenuActions.h"

#include "api/MenuObject.h"
#include "api/WindowObject.h"
#include "main/BrowserFrameWindow.h"
#include "main/NimbralApplication.h"
#include "main/NimbralApplicationDelegate.h"

namespace nimbral {

void ApplicationMenuActions::Quit() { application_.terminate(); }

void ApplicationMenuActions::CloseWindow(BrowserFrameWindow& window) { window.PerformClose(); }

void ApplicationMenuActions::CheckForUpdates() { delegate_.CheckForUpdates(); }

void WindowObjectMenu::HandleMenuActionForTag(BrowserFrameWindow& window, int32_t tag) {
  window.HandleMenuActionForTag(tag);
}

void WindowObjectMenu::UpdateMenu(BrowserFrameWindow& window, const std::shared_ptr<Menu>& menu) {
  if (!menu) return;
  RunMenuUpdate(MenuObject::Create(menu));
}

void InstallApplicationMenuActions(NimbralApplication& application,
                                   NimbralApplicationDelegate& delegate) {
  static ApplicationMenuActions* actions = nullptr;
  static WindowObjectMenu* window_menu = new WindowObjectMenu();  // kept until exit
  delete actions;
  actions = new ApplicationMenuActions(application, delegate);
  MenuActionRouter::GetInstance()->set_host_actions(actions);
  MenuActionRouter::GetInstance()->set_frame_window_menu(window_menu);
}

}  // namespace nimbral
