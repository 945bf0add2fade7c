#include "core/HotKeyService.h"

#include <utility>

namespace nimbral {
namespace {

struct HotKeyServiceSlot {
  std::function<std::unique_ptr<HotKeyService>()> factory;
  std::unique_ptr<HotKeyService> service;
};

HotKeyServiceSlot& Slot() {
  static auto* slot = new HotKeyServiceSlot();  // kept until exit: keys stay registered
  return *slot;
}

}  // namespace

HotKeyService* GetHotKeyService() {
  HotKeyServiceSlot& slot = Slot();
  if (!slot.service && slot.factory) slot.service = slot.factory();
  return slot.service.get();
}

void SetHotKeyServiceFactory(std::function<std::unique_ptr<HotKeyService>()> factory) {
  HotKeyServiceSlot& slot = Slot();
  slot.factory = std::move(factory);
  slot.service.reset();  // the next use creates one from the new factory
}

}  // namespace nimbral
