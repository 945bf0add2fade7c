#pragma once

namespace nimbral {

class BrowserFrameWindow;

// The application's own menu items: what the application delegate does for
// them. The default (DefaultHostMenuActions) works on its own; the start-up
// code may install a fuller one with MenuActionRouter::set_host_actions.
class HostMenuActions {
 public:
  virtual ~HostMenuActions() = default;
  // Quit: the quit request, then termination.
  virtual void Quit() = 0;
  // Close (31001) when no window handles it: closes the window.
  virtual void CloseWindow(BrowserFrameWindow& window) = 0;
  virtual void About() = 0;
  // "Check for Updates…": an interactive update check.
  virtual void CheckForUpdates() = 0;
};

// Quit ends through the app object's termination; About shows the desktop's
// about dialog; the update check only logs (no update framework here).
class DefaultHostMenuActions : public HostMenuActions {
 public:
  void Quit() override;
  void CloseWindow(BrowserFrameWindow& window) override;
  void About() override;
  void CheckForUpdates() override;
};

}  // namespace nimbral
