#include "engine/UiPump.h"

#include <utility>

namespace nimbral {
namespace {

UiPump& Pump() {
  static auto* pump = new UiPump();
  return *pump;
}

}  // namespace

void SetUiPump(UiPump pump) { Pump() = std::move(pump); }

const UiPump& GetUiPump() { return Pump(); }

}  // namespace nimbral
