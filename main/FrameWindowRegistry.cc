#include "main/FrameWindowRegistry.h"

#include <algorithm>
#include <vector>

#include "engine/Tasks.h"
#include "main/FrameGeometry.h"
#include "main/MainMenu.h"
#include "main/WindowType.h"
#include "platform/PlainNativeWindow.h"

namespace nimbral {
namespace {

NativeWindowStyle StyleFor(const BrowserFrameCreateInfo& info) {
  if (info.type == kNotificationWindowType) return NativeWindowStyle::kToastHost;
  if (info.popup_features && !info.popup_features->resizable) {
    return NativeWindowStyle::kFixedSize;
  }
  return NativeWindowStyle::kNormal;
}

}  // namespace

FrameWindowRegistry::FrameWindowRegistry(WindowSystem& window_system)
    : window_system_(window_system) {}

FrameWindowRegistry::~FrameWindowRegistry() {
  *alive_ = false;
  // Windows that outlive the registry must not call back into it.
  for (auto& entry : hosts_) entry.second->SetClosedCallback(nullptr);
}

BrowserFrameWindow* FrameWindowRegistry::Create(Engine& engine, int type) {
  BrowserFrameCreateInfo info;
  info.type = type;
  return Create(engine, info, false);
}

BrowserFrameWindow* FrameWindowRegistry::Create(Engine& engine, const BrowserFrameCreateInfo& info,
                                                bool show) {
  HostWindowOptions options;
  options.width = 800;
  options.height = 600;
  if (info.popup_features) {
    // A page's numbers: held to the primary screen, as the frame will be.
    double width = info.popup_features->width ? info.popup_features->width : options.width;
    double height = info.popup_features->height ? info.popup_features->height : options.height;
    std::optional<Screen> first = FirstScreen(Screens::Default().List());
    FitContentSize(first ? first->visible_frame : ScreenRect(), FrameExtents(), 1, &width, &height);
    options.width = static_cast<int>(width);
    options.height = static_cast<int>(height);
  }
  options.is_toast = info.type == kNotificationWindowType;
  HostWindow* host = engine.CreateHostWindow(options);
  if (!host) return nullptr;
  WindowHandle handle = host->GetHandle();
  const NativeWindowStyle style = StyleFor(info);
  std::unique_ptr<NativeWindow> native = window_system_.WrapHostWindow(handle, style);
  // Without a window system the window is kept in memory only.
  if (!native) native = std::make_unique<PlainNativeWindow>(style);
  auto window = std::make_shared<BrowserFrameWindow>(host, std::move(native), info.type);
  BrowserFrameWindow* result = window.get();
  windows_[handle] = std::move(window);
  hosts_[handle] = host;
  creation_order_.push_back(handle);
  host->SetClosedCallback([this, handle]() { OnHostClosed(handle); });
  AttachMainMenuBar(*result);
  result->set_activation_observer(
      [this](BrowserFrameWindow* changed, bool active) { OnActiveChanged(changed, active); });
  result->Initialize(info, show);
  return result;
}

BrowserFrameWindow* FrameWindowRegistry::Find(WindowHandle handle) const {
  auto found = windows_.find(handle);
  return found == windows_.end() ? nullptr : found->second.get();
}

BrowserFrameWindow* FrameWindowRegistry::FindByPageId(uint64_t page_id) const {
  if (page_id == 0) return nullptr;
  for (const auto& entry : windows_) {
    const std::shared_ptr<Browser>& browser = entry.second->browser();
    if (browser && browser->GetPageId() == page_id) return entry.second.get();
  }
  return nullptr;
}

BrowserFrameWindow* FrameWindowRegistry::key_window() const {
  for (const auto& entry : windows_) {
    if (entry.second->native().IsActive()) return entry.second.get();
  }
  return nullptr;
}

void FrameWindowRegistry::CloseAll() {
  // Handles are addresses: their order says nothing about which came first.
  std::vector<WindowHandle> handles = creation_order_;
  for (WindowHandle handle : handles) {
    if (BrowserFrameWindow* window = Find(handle)) window->Close();
  }
}

void FrameWindowRegistry::OnHostClosed(WindowHandle handle) {
  auto found = windows_.find(handle);
  if (found == windows_.end()) return;
  std::shared_ptr<BrowserFrameWindow> closing = found->second;
  // Fires the close callback (the window is still listed) and unbinds it.
  closing->OnHostClosed();
  // Erased before release: a callback run while it goes finds no window.
  windows_.erase(handle);
  hosts_.erase(handle);
  auto order = std::find(creation_order_.begin(), creation_order_.end(), handle);
  if (order != creation_order_.end()) creation_order_.erase(order);
  // Released in a later main-loop turn: the call that closed the window (a
  // page's close, its close callback, a menu command) may still be running
  // inside it.
  PostTask(ThreadId::kUI, [closing]() {});
}

void FrameWindowRegistry::OnActiveChanged(BrowserFrameWindow* window, bool active) {
  if (active) {
    last_active_ = window->handle();
    const bool was_active = any_active_;
    any_active_ = true;
    if (!was_active && on_application_activated_) on_application_activated_();
    return;
  }
  // Focus moving between two of our windows passes through "none active":
  // decide once the events of this turn have been handled.
  std::weak_ptr<bool> alive = alive_;
  PostTask(ThreadId::kUI, [this, alive]() {
    if (alive.expired()) return;
    bool active_now = false;
    for (const auto& entry : windows_) active_now = active_now || entry.second->native().IsActive();
    any_active_ = active_now;
  });
}

}  // namespace nimbral
