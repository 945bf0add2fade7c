#include "main/SystemIntegration.h"

#include "api/AppObject.h"
#include "api/SystemEvents.h"
#include "api/SystemObject.h"
#include "core/AppIdentity.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "main/BrowserFrameWindow.h"
#include "main/ClientHandler.h"

namespace nimbral {
namespace {

void DeliverUrls(const std::vector<std::string>& urls) {
  for (const std::string& url : urls) PDSystemListener::GetInstance()->OnUrlEvent(url);
}

}  // namespace

bool SystemIntegration::ClaimInstance(SingleInstance& instance,
                                      const std::vector<std::string>& urls) {
  SingleInstance::Handlers handlers;
  handlers.open = &DeliverUrls;
  handlers.activate = &SystemIntegration::PresentMainWindow;
  if (instance.Claim(urls, std::move(handlers)) == SingleInstance::Role::kRemote) {
    NIMBRAL_TRACE(kTraceApp) << "SystemIntegration: handed over to the running instance";
    return false;
  }
  // This launch's own URLs take the same path as handed-over ones.
  DeliverUrls(urls);
  return true;
}

void SystemIntegration::Start(std::unique_ptr<PowerMonitor> power) {
  PDSystemListener::GetInstance()->StartPowerEvents(std::move(power));
  SystemObject::GetInstance()->WatchDisplays();
  PostTask(ThreadId::kFile, []() {
    if (!RegisterDefaultSchemeHandler(kUrlScheme, kDesktopEntryId)) {
      NIMBRAL_TRACE(kTraceApp) << "ulo: URL protocol - unable to register";
    }
  });
}

void SystemIntegration::PresentMainWindow() {
  NIMBRAL_TRACE(kTraceApp) << "SystemIntegration: a later launch asks for the main window";
  if (AppObjectImpl::GetInstance()->is_exiting()) return;
  std::shared_ptr<ClientHandler> handler = ClientHandler::GetInstance();
  BrowserFrameWindow* window = handler ? handler->main_window() : nullptr;
  // Also a minimised window, or one whose first page is still loading (then
  // with its placeholder until the page is there): the person asked for the
  // program.
  if (!window) return;
  if (window->has_shown_page()) {
    window->Show();
  } else if (window->IsVisible()) {
    window->Present();
  } else {
    window->ShowPlaceholder();
  }
}

}  // namespace nimbral
