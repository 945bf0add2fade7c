#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Browser.h"
#include "main/NimbralApplication.h"

namespace nimbral {

class AppQuitProtocol;
class ClientHandler;
class Engine;
class SystemLog;
class UpdateChecker;

// Brings up the user interface once the message loop runs, answers the
// application's termination questions (the handshake that lets the page
// finish or refuse), follows the session's end, and tears the host down at
// termination. UI thread only.
class NimbralApplicationDelegate : public ApplicationTerminationDelegate {
 public:
  // Everything the delegate works with; none is owned.
  struct Services {
    Engine* engine = nullptr;
    NimbralApplication* application = nullptr;
    AppQuitProtocol* quit = nullptr;
    // The key window's handle (kNullWindowHandle: none of ours).
    std::function<WindowHandle()> key_window;
    // The client handler, created on first use; nullptr once released.
    std::function<std::shared_ptr<ClientHandler>()> client_handler;
    SystemLog* system_log = nullptr;
    // Checks the update feed; nullptr when the configuration names none.
    UpdateChecker* update_checker = nullptr;
  };

  // The first background update check follows start-up after this delay.
  static constexpr int64_t kUpdateCheckDelayMs = 10000;

  NimbralApplicationDelegate(Services services, std::string main_url);
  ~NimbralApplicationDelegate() override;
  NimbralApplicationDelegate(const NimbralApplicationDelegate&) = delete;
  NimbralApplicationDelegate& operator=(const NimbralApplicationDelegate&) = delete;

  // Lets the offline page reach the start URL's host and opens the main
  // window (hidden until its page has loaded) on the start URL.
  void CreateApp();

  // Background update checks: the first now, then daily.
  void StartUpdateCheck();
  // The menu's "Check for Updates…": a check that answers with a dialog.
  void CheckForUpdates();

  // The termination handshake.
  TerminateReply ApplicationShouldTerminate() override;
  // All windows have closed: answers a delayed request, or starts anew.
  void ReadyToTerminateNow();
  // Shuts the engine down and releases the client handler.
  void ApplicationWillTerminate();

  // The user's session is ending (logout, shutdown) or no longer ending.
  void UserLogoutContinued();
  void UserLogoutCancelled();

  // Run at will-terminate, after the engine has shut down (releases what
  // the session-end watchers hold, for example).
  void set_will_terminate_hook(std::function<void()> hook) {
    will_terminate_hook_ = std::move(hook);
  }

  bool delayed_termination() const { return delayed_termination_; }
  bool os_terminate() const { return os_terminate_; }

 private:
  void AllowOfflinePageToReachStartHost();
  bool MainWindowExistsAndIsNotKey() const;

  Services services_;
  std::string main_url_;
  bool delayed_termination_ = false;
  bool os_terminate_ = false;
  std::function<void()> will_terminate_hook_;
};

// Writes the current run-loop mode under trace key "-app-".
void LogRunLoopMode();

}  // namespace nimbral
