#pragma once

#include <functional>

namespace nimbral {

// Runs GLib's default main context until `done` holds or `timeout_ms` has
// passed, checking `done` at least every few milliseconds. UI thread.
void PumpMainLoopGtk(int timeout_ms, const std::function<bool()>& done);

}  // namespace nimbral
