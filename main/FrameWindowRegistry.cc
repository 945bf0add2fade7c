#include "main/FrameWindowRegistry.h"

#include <vector>

#include "main/WindowType.h"

namespace nimbral {

FrameWindowRegistry::~FrameWindowRegistry() {
  // Windows that outlive the registry must not call back into it.
  for (auto& entry : hosts_) entry.second->SetClosedCallback(nullptr);
}

BrowserFrameWindow* FrameWindowRegistry::Create(Engine& engine, int type) {
  HostWindowOptions options;
  options.is_toast = type == kNotificationWindowType;
  HostWindow* host = engine.CreateHostWindow(options);
  if (!host) return nullptr;
  WindowHandle handle = host->GetHandle();
  auto window = std::make_unique<BrowserFrameWindow>(host, type);
  BrowserFrameWindow* result = window.get();
  windows_[handle] = std::move(window);
  hosts_[handle] = host;
  host->SetClosedCallback([this, handle]() {
    windows_.erase(handle);
    hosts_.erase(handle);
  });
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

void FrameWindowRegistry::CloseAll() {
  std::vector<WindowHandle> handles;
  for (const auto& entry : windows_) handles.push_back(entry.first);
  for (WindowHandle handle : handles) {
    if (BrowserFrameWindow* window = Find(handle)) window->Close();
  }
}

}  // namespace nimbral
