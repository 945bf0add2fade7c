#include "main/HostTermination.h"

#include "api/AppWindowList.h"
#include "api/WindowObject.h"
#include "engine/Tasks.h"
#include "main/ClientHandler.h"

namespace nimbral {
namespace {

// The menu command of the quit request.
constexpr int kQuitCommandTag = 31017;

}  // namespace

void HostTermination::CloseAllWindows() {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (auto handler = ClientHandler::GetInstance()) handler->CloseAllWindows();
}

bool HostTermination::DeliverQuitCommand() {
  NIMBRAL_REQUIRE_UI_THREAD();
  std::shared_ptr<ClientHandler> handler = ClientHandler::GetInstance();
  BrowserFrameWindow* main_window = handler ? handler->main_window() : nullptr;
  if (main_window && main_window->has_window_object()) {
    return main_window->window_object()->DispatchMenuCommand(kQuitCommandTag);
  }
  // Without a main window: the first window offers it to the others in turn.
  std::vector<std::shared_ptr<WindowObjectImpl>> windows = AppWindowList::GetInstance()->windows();
  return !windows.empty() && windows.front()->DispatchMenuCommand(kQuitCommandTag);
}

void HostTermination::ReadyToTerminate() {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (ready_to_terminate_) ready_to_terminate_();
}

}  // namespace nimbral
