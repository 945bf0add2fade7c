#pragma once

#include <cstdint>
#include <string>

#include "engine/Client.h"
#include "engine/Engine.h"
#include "main/FrameWindowRegistry.h"
#include "main/NavigationGate.h"
#include "platform/ExternalBrowser.h"

namespace nimbral {

// Decides about the windows pages open. A window that looks like a full
// browser window (visible menu bar) on a site outside the allow list opens in
// the user's default web browser instead; every other one becomes a hidden
// popup frame window, shown once its page has loaded. UI thread.
class PopupPolicy {
 public:
  PopupPolicy(Engine& engine, FrameWindowRegistry& windows, NavigationGate& gate,
              ExternalBrowser& external);

  // True refuses the window; false has `info->parent` set to the new frame window.
  bool OnBeforePopup(const std::string& url, const PopupFeatures& features, WindowInfo* info);

 private:
  void OpenExternally(const std::string& url);
  // Whether a window may go to the default web browser: only when script
  // opened it while handling a click or key press, and at most once per
  // such gesture (a second request within kGestureMs counts as the same one).
  bool MayOpenExternally(const std::string& url, const PopupFeatures& features);

  static constexpr int64_t kGestureMs = 1000;
  int64_t last_external_open_ms_ = -kGestureMs;

  Engine& engine_;
  FrameWindowRegistry& windows_;
  NavigationGate& gate_;
  ExternalBrowser& external_;
};

}  // namespace nimbral
