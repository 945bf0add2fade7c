#pragma once

#include <functional>

namespace nimbral {

// Serves the UI process's own work (the toolkit's main loop) until `done`
// holds or `timeout_ms` passes. The engine installs it while it runs; the
// script bridge uses it while a page it waits for waits for the UI process.
using UiPump = std::function<void(int timeout_ms, const std::function<bool()>& done)>;
void SetUiPump(UiPump pump);
// The installed pump; empty when none is.
const UiPump& GetUiPump();

}  // namespace nimbral
