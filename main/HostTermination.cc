#include "main/HostTermination.h"

#include "engine/Tasks.h"
#include "main/ClientHandler.h"

namespace nimbral {

void HostTermination::CloseAllWindows() {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (auto handler = ClientHandler::GetInstance()) handler->CloseAllWindows();
}

void HostTermination::ReadyToTerminate() {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (ready_to_terminate_) ready_to_terminate_();
}

}  // namespace nimbral
