#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "main/BrowserFrameWindow.h"
#include "platform/NativeWindow.h"

namespace nimbral {

// The open frame windows, by native handle. A window leaves the registry
// when its native window closes. It also follows which window is active, for
// the attention cycle. UI thread only.
class FrameWindowRegistry {
 public:
  explicit FrameWindowRegistry(WindowSystem& window_system = WindowSystem::Default());
  ~FrameWindowRegistry();
  FrameWindowRegistry(const FrameWindowRegistry&) = delete;
  FrameWindowRegistry& operator=(const FrameWindowRegistry&) = delete;

  // A new frame window placed as `info` asks, shown when `show` is true; or
  // nullptr when the engine cannot create windows.
  BrowserFrameWindow* Create(Engine& engine, const BrowserFrameCreateInfo& info, bool show);
  BrowserFrameWindow* Create(Engine& engine, int type);
  BrowserFrameWindow* Find(WindowHandle handle) const;
  // The window whose browser shows the page `page_id`, or nullptr.
  BrowserFrameWindow* FindByPageId(uint64_t page_id) const;
  // Sends close to every window in creation order (each leaves the
  // registry as it closes).
  void CloseAll();
  size_t size() const { return windows_.size(); }

  // The frame window that was active last (it may have closed since: then
  // nullptr).
  BrowserFrameWindow* last_active() const { return Find(last_active_); }
  bool any_active() const { return any_active_; }
  // The frame window that is the active (key) window now, or nullptr: where
  // the application menu's commands go.
  BrowserFrameWindow* key_window() const;
  // Runs when a frame window becomes active while none was: the
  // application became active.
  void set_on_application_activated(std::function<void()> callback) {
    on_application_activated_ = std::move(callback);
  }

 private:
  void OnActiveChanged(BrowserFrameWindow* window, bool active);
  void OnHostClosed(WindowHandle handle);

  WindowSystem& window_system_;
  std::map<WindowHandle, std::shared_ptr<BrowserFrameWindow>> windows_;
  std::map<WindowHandle, HostWindow*> hosts_;
  std::vector<WindowHandle> creation_order_;
  WindowHandle last_active_ = kNullWindowHandle;
  bool any_active_ = false;
  std::function<void()> on_application_activated_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nimbral
