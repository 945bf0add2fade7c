#include "main/HostTermination.h"

#include "core/NimbralSwitches.h"
#include "engine/Engine.h"
#include "engine/Tasks.h"
#include "main/ClientHandler.h"

namespace nimbral {

void HostTermination::CloseAllWindows() {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (auto handler = ClientHandler::GetInstance()) handler->CloseAllWindows();
}

void HostTermination::ReadyToTerminate() {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "HostTermination::ReadyToTerminate";
  engine_.QuitMessageLoop();
}

}  // namespace nimbral
