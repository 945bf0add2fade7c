#pragma once

#include <memory>

#include "main/HostMenuActions.h"
#include "main/MenuActionRouter.h"

namespace nimbral {

class NimbralApplication;
class NimbralApplicationDelegate;

// The main menu's host items as the application runs them: Quit asks the
// page and then terminates through the application's handshake, Check for
// Updates runs the delegate's interactive check, Close asks the window as its
// close button does.
class ApplicationMenuActions : public DefaultHostMenuActions {
 public:
  ApplicationMenuActions(NimbralApplication& application, NimbralApplicationDelegate& delegate)
      : application_(application), delegate_(delegate) {}

  void Quit() override;
  void CloseWindow(BrowserFrameWindow& window) override;
  void CheckForUpdates() override;

 private:
  NimbralApplication& application_;
  NimbralApplicationDelegate& delegate_;
};

// Menu commands and menu updates reach the key window's window object first
// (the page's menu callbacks), then the window's own actions.
class WindowObjectMenu : public FrameWindowMenu {
 public:
  void HandleMenuActionForTag(BrowserFrameWindow& window, int32_t tag) override;
  void UpdateMenu(BrowserFrameWindow& window, const std::shared_ptr<Menu>& menu) override;
};

// Installs both into the menu routing for the life of the process.
void InstallApplicationMenuActions(NimbralApplication& application,
                                   NimbralApplicationDelegate& delegate);

}  // namespace nimbral
