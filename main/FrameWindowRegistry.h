#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "main/BrowserFrameWindow.h"

namespace nimbral {

// The open frame windows, by native handle. A window leaves the registry
// when its native window closes. UI thread only.
class FrameWindowRegistry {
 public:
  FrameWindowRegistry() = default;
  ~FrameWindowRegistry();
  FrameWindowRegistry(const FrameWindowRegistry&) = delete;
  FrameWindowRegistry& operator=(const FrameWindowRegistry&) = delete;

  // A new hidden frame window of `type`, or nullptr when the engine cannot
  // create windows.
  BrowserFrameWindow* Create(Engine& engine, int type);
  BrowserFrameWindow* Find(WindowHandle handle) const;
  // Sends close to every window in creation order (each leaves the
  // registry as it closes).
  void CloseAll();
  size_t size() const { return windows_.size(); }

 private:
  std::map<WindowHandle, std::unique_ptr<BrowserFrameWindow>> windows_;
  std::map<WindowHandle, HostWindow*> hosts_;
  std::vector<WindowHandle> creation_order_;
};

}  // namespace nimbral
