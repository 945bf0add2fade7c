#pragma once

#include <cstdint>
#include <string>

#include "engine/Client.h"
#include "engine/Engine.h"
#include "main/FrameWindowRegistry.h"
#include "platform/ExternalBrowser.h"
#include "trust/PageTrust.h"

namespace nimbral {

// Decides about the windows pages open. A window the trust rules keep out
// (JudgePopup) opens in the user's default web browser instead; every other
// one becomes a hidden popup frame window, shown once its page has loaded.
// UI thread.
class PopupPolicy {
 public:
  PopupPolicy(Engine& engine, FrameWindowRegistry& windows, PageTrust& trust,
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
  PageTrust& trust_;
  ExternalBrowser& external_;
};

}  // namespace nimbral
