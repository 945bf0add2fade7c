#pragma once

#include <memory>

#include "bridge/host/CefV8.h"

namespace nimbral {

// What termination asks of the application side (the frame windows and the
// application delegate).
class AppTerminationDelegate {
 public:
  virtual ~AppTerminationDelegate() = default;
  // Sends close to every window, in the application's window order.
  virtual void CloseAllWindows() = 0;
  // The delegate's ready-to-terminate step; the process quits after it.
  virtual void ReadyToTerminate() = 0;
  // Offers the quit command (tag 31017) to the windows' pages, the main
  // window first; true when one handled it.
  virtual bool DeliverQuitCommand() { return false; }
};

// The application-level script object `app` and the host's quit and terminate
// protocol. One instance per process, UI thread only.
class AppObjectImpl {
 public:
  static AppObjectImpl* GetInstance();

  // A new `app` script object for one context: the member table served by
  // the shared binder (children are added by the installer).
  CefRefPtr<CefV8Value> CreateScriptObject();

  // Offers the page the quit command unless termination has started.
  void QuitApp();
  // Raises "app.terminate"; unless a listener took it over (bit 0), starts
  // closing every window and answers 1. 0 once termination has started.
  int32_t Terminate();
  // The termination step posted by Terminate.
  void CloseAllWindows();

  void set_termination_delegate(AppTerminationDelegate* delegate) { delegate_ = delegate; }
  bool is_exiting() const { return is_exiting_; }

  // Also resets the page trust (allow list, blank-window URL).
  void ResetForTesting();

 private:
  struct Members;
  class Binder;

  AppObjectImpl();

  bool is_exiting_ = false;
  bool asking_pages_ = false;  // "app.terminate" is being dispatched
  AppTerminationDelegate* delegate_ = nullptr;
  std::shared_ptr<Binder> binder_;
};

// This build's version, as app.info.version reports it and update checks
// compare it.
extern const char* const kHostVersion;

// The value of app.info: a new object on every read, served by one accessor.
CefRefPtr<CefV8Value> CreateInfoObject();

}  // namespace nimbral
