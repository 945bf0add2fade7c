#pragma once

#include <string>

namespace nimbral {

// The desktop portal's interactive screenshot (org.freedesktop.portal.Screenshot),
// the way to capture the screen in a Wayland session. Blocks until the user
// has chosen or cancelled: run it on a worker thread, never the UI thread.
// True and the PNG bytes (the portal's file is read and deleted), or false.
// Defined by the platform implementation, so only the executable links it.
bool CaptureWithScreenshotPortal(std::string* png);

}  // namespace nimbral
