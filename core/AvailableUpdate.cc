#include "core/AvailableUpdate.h"

namespace nimbral {
namespace {

AvailableUpdate& Slot() {
  static auto* update = new AvailableUpdate();
  return *update;
}

}  // namespace

const AvailableUpdate& GetAvailableUpdate() { return Slot(); }

void SetAvailableUpdate(const AvailableUpdate& update) { Slot() = update; }

}  // namespace nimbral
