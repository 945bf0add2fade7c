#pragma once

#include "main/AttentionCycle.h"
#include "main/FrameWindowRegistry.h"
#include "main/MainBrowserRecord.h"

namespace nimbral {

// The urgency hint of the main window, or of the most recently active frame
// window while the main one is hidden.
class WindowAttentionTarget : public AttentionTarget {
 public:
  WindowAttentionTarget(FrameWindowRegistry& windows, const MainBrowserRecord& main_browser)
      : windows_(windows), main_browser_(main_browser) {}

  void SetAttention(bool on) override;

 private:
  FrameWindowRegistry& windows_;
  const MainBrowserRecord& main_browser_;
  WindowHandle lit_ = kNullWindowHandle;
};

}  // namespace nimbral
