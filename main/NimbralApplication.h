#pragma once

#include <functional>

namespace nimbral {

class AppQuitProtocol;

// The delegate's answer when the application asks whether it may terminate.
enum class TerminateReply { kTerminateNow, kTerminateLater };

// What the application asks of its delegate while terminating.
class ApplicationTerminationDelegate {
 public:
  virtual ~ApplicationTerminationDelegate() = default;
  virtual TerminateReply ApplicationShouldTerminate() = 0;
};

// The application object: one per process, created at start-up. It runs the
// platform side of termination: it asks its delegate whether it may
// terminate and, on "now" or on a later yes, ends the main loop (the entry
// point then runs the delegate's will-terminate step). UI thread only.
class NimbralApplication {
 public:
  static NimbralApplication* SharedApplication();

  bool isHandlingSendEvent() const { return handling_send_event_; }
  void setHandlingSendEvent(bool handling) { handling_send_event_ = handling; }

  // Wiring, set at start-up. Neither is owned.
  void set_delegate(ApplicationTerminationDelegate* delegate) { delegate_ = delegate; }
  void set_quit_protocol(AppQuitProtocol* quit) { quit_ = quit; }
  // Ends the main loop; called at most once.
  void set_end_main_loop(std::function<void()> end_main_loop) {
    end_main_loop_ = std::move(end_main_loop);
  }

  // The Quit command: offers the page the quit command, then terminates.
  void terminate();
  // The page's quit command followed by the app object's Terminate.
  void quitAndTerminate();
  // The platform's termination: asks the delegate, ends the loop on "now" and
  // otherwise waits for replyToApplicationShouldTerminate.
  void StartTermination();
  // The delegate's late answer to a "later".
  void replyToApplicationShouldTerminate(bool should_terminate);

  // The main window has gone: unless termination has started, the pages
  // left are asked to terminate, as when its close button is pressed.
  void MainWindowClosed();

  bool awaiting_reply() const { return awaiting_reply_; }
  bool terminating() const { return terminating_; }

  void ResetForTesting();

 private:
  NimbralApplication() = default;
  void EndMainLoop();

  bool handling_send_event_ = false;
  bool awaiting_reply_ = false;
  bool terminating_ = false;
  ApplicationTerminationDelegate* delegate_ = nullptr;
  AppQuitProtocol* quit_ = nullptr;
  std::function<void()> end_main_loop_;
};

}  // namespace nimbral
