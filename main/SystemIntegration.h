#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/PowerMonitor.h"
#include "platform/SingleInstance.h"

namespace nimbral {

// Joins the desktop services of the system listener to the host: the single
// instance with its URL hand-over, sleep and wake, the URL-scheme handler and
// screen changes. UI thread.
class SystemIntegration {
 public:
  // Before the engine starts. The command line's non-switch arguments are
  // URLs. False when another instance took them and this launch should end.
  static bool ClaimInstance(SingleInstance& instance, const std::vector<std::string>& urls);

  // Once the engine runs: power events through `power`, the `ulo:` handler
  // registration (file thread) and "system.displays" on screen changes.
  // Connects in the background; the first page load never waits for it.
  static void Start(std::unique_ptr<PowerMonitor> power);

  // A later launch without URLs: the main window comes to the front unless
  // the host is quitting or the window has not been shown yet.
  static void PresentMainWindow();
};

}  // namespace nimbral
