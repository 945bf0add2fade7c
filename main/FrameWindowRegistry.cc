#include "main/FrameWindowRegistry.h"

#include <algorithm>
#include <vector>

namespace nimbral {

FrameWindowRegistry::~FrameWindowRegistry() {
  // Windows that outlive the registry must not call back into it.
  for (auto& entry : hosts_) entry.second->SetClosedCallback(nullptr);
}

BrowserFrameWindow* FrameWindowRegistry::Create(Engine& engine, int type) {
  HostWindow* host = engine.CreateHostWindow(HostWindowOptions());
  if (!host) return nullptr;
  WindowHandle handle = host->GetHandle();
  auto window = std::make_unique<BrowserFrameWindow>(host, type);
  BrowserFrameWindow* result = window.get();
  windows_[handle] = std::move(window);
  hosts_[handle] = host;
  creation_order_.push_back(handle);
  host->SetClosedCallback([this, handle]() {
    windows_.erase(handle);
    hosts_.erase(handle);
    creation_order_.erase(std::find(creation_order_.begin(), creation_order_.end(), handle));
  });
  return result;
}

BrowserFrameWindow* FrameWindowRegistry::Find(WindowHandle handle) const {
  auto found = windows_.find(handle);
  return found == windows_.end() ? nullptr : found->second.get();
}

void FrameWindowRegistry::CloseAll() {
  // Handles are addresses: their order says nothing about which came first.
  std::vector<WindowHandle> handles = creation_order_;
  for (WindowHandle handle : handles) {
    if (BrowserFrameWindow* window = Find(handle)) window->Close();
  }
}

}  // namespace nimbral
