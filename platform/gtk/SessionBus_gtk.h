#pragma once

namespace nimbral {

// Whether a session bus is there to connect to. Without one GLib would start
// a bus of its own (X11 autolaunch), which is slow and leaves a daemon behind.
bool SessionBusAvailable();

}  // namespace nimbral
