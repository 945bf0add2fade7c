#pragma once

#include <functional>

#include "api/AppObject.h"

namespace nimbral {

// Ends the host when termination goes ahead: closes every frame window, then
// hands over to the application delegate's ready-to-terminate step.
class HostTermination : public AppTerminationDelegate {
 public:
  explicit HostTermination(std::function<void()> ready_to_terminate)
      : ready_to_terminate_(std::move(ready_to_terminate)) {}

  void CloseAllWindows() override;
  void ReadyToTerminate() override;
  // The main window's page first, then the other windows in list order.
  bool DeliverQuitCommand() override;

 private:
  std::function<void()> ready_to_terminate_;
};

}  // namespace nimbral
