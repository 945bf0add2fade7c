#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nimbral {

// System-wide hot keys: the system object hands registrations to it.
class HotKeyService {
 public:
  virtual ~HotKeyService() = default;
  // Registers key (the page's key string) to send tag as a menu command; true on success.
  virtual bool RegisterHotKey(int32_t tag, const std::string& key) = 0;
  // Unregisters the first registration with tag.
  virtual void UnregisterHotKey(int32_t tag) = 0;
};

// The process's service, created on first use by the factory set at start-up; null when none is
// set.
HotKeyService* GetHotKeyService();
void SetHotKeyServiceFactory(std::function<std::unique_ptr<HotKeyService>()> factory);

}  // namespace nimbral
