#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bridge/host/CefV8.h"

namespace nimbral {

template <class Self>
class ScriptBinder;

// `app.system`: the displays, opening links in the user's programs, hot-key
// registration, the sleep acknowledgement, and members this platform answers
// with fixed values. One process-wide object shared by every page.
class SystemObject {
 public:
  static SystemObject* GetInstance();

  // A new `app.system` script object for one context, served by the shared
  // binder.
  CefRefPtr<CefV8Value> CreateScriptObject();

  // Raises "system.displays" whenever the screens change. Once, at start-up.
  void WatchDisplays();

  int32_t idle_timeout_seconds() const { return idle_timeout_seconds_; }
  void set_idle_timeout_seconds(int32_t seconds) { idle_timeout_seconds_ = seconds; }

  void ResetForTesting() {
    idle_timeout_seconds_ = 0;
    display_watch_token_ = 0;
  }

 private:
  SystemObject();

  int32_t idle_timeout_seconds_ = 0;
  int display_watch_token_ = 0;
  std::shared_ptr<ScriptBinder<SystemObject>> binder_;
};

// The `displays` array: one descriptor {id, isMain, width, height, x, y} per
// screen, primary first, x and y from the primary screen's top-left corner.
CefRefPtr<CefV8Value> CreateDisplayDescriptors();

// Hands `url` to the user's default program for it on the file thread when
// it is a web or mail link; anything else is logged and dropped.
void OpenExternalUrl(const std::string& url);

}  // namespace nimbral
