#pragma once

#include "api/AppObject.h"

namespace nimbral {

class Engine;

// Ends the host when termination goes ahead: closes every frame window, then
// leaves the message loop (main() then shuts the engine down).
class HostTermination : public AppTerminationDelegate {
 public:
  explicit HostTermination(Engine& engine) : engine_(engine) {}

  void CloseAllWindows() override;
  void ReadyToTerminate() override;

 private:
  Engine& engine_;
};

}  // namespace nimbral
