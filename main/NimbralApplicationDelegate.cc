#include "main/NimbralApplicationDelegate.h"

#include "api/NetworkServicesInstance.h"
#include "core/AppConfig.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Engine.h"
#include "engine/RunLoopMode.h"
#include "engine/Tasks.h"
#include "engine/Url.h"
#include "main/AppQuitProtocol.h"
#include "main/ClientHandler.h"
#include "main/MainMenu.h"
#include "main/UpdateChecker.h"
#include "main/WindowType.h"
#include "platform/SystemLog.h"

namespace nimbral {
namespace {

const char kOfflinePageOrigin[] = "app://nonet";

}  // namespace

void LogRunLoopMode() {
  RunLoopModeQuery query = CurrentRunLoopMode();
  if (!query.has_run_loop) return;
  if (query.mode.empty()) {
    NIMBRAL_TRACE(kTraceApp) << "  expected a RunLoop mode";
    return;
  }
  NIMBRAL_TRACE(kTraceApp) << "  current RunLoop Mode: '" << query.mode << "'";
}

NimbralApplicationDelegate::NimbralApplicationDelegate(Services services, std::string main_url)
    : services_(std::move(services)), main_url_(std::move(main_url)) {}

NimbralApplicationDelegate::~NimbralApplicationDelegate() {
  if (services_.system_log) services_.system_log->WriteLine("Dealloc of application delegate");
}

void NimbralApplicationDelegate::CreateApp() {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::createApp";
  if (services_.application) services_.application->set_delegate(this);
  InstallMainMenu(AppConfig::GetInstance()->GetResourcePath("MainMenu.xml"));
  AllowOfflinePageToReachStartHost();
  GetNetworkServices();  // starts watching the start URL's host
  if (auto handler = services_.client_handler ? services_.client_handler() : nullptr) {
    handler->CreateBrowserWindow(main_url_, kMainWindowType);
  }
  // The tray reaches the session bus on its own; the first load never waits.
  PostTask(ThreadId::kUI, []() { StartDockTile(); });
  PostDelayedTask(
      ThreadId::kUI, [this]() { StartUpdateCheck(); }, kUpdateCheckDelayMs);
}

void NimbralApplicationDelegate::StartUpdateCheck() {
  if (!services_.update_checker) {
    NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::startUpdateCheck "
                             << "no update feed configured; no update checks";
    return;
  }
  const AppConfig* config = AppConfig::GetInstance();
  NIMBRAL_TRACE(kTraceApp) << config->name() << " appCastURL: " << UrlForLog(config->appcast_url());
  services_.update_checker->StartBackgroundChecks();
}

void NimbralApplicationDelegate::CheckForUpdates() {
  if (!services_.update_checker) {
    NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::checkForUpdates "
                             << "no update feed configured; no update checks";
    return;
  }
  services_.update_checker->CheckNow(true);
}

void NimbralApplicationDelegate::AllowOfflinePageToReachStartHost() {
  UrlParts parts;
  if (!services_.engine || main_url_.empty() || !ParseURL(main_url_, &parts)) return;
  services_.engine->AddCrossOriginWhitelistEntry(kOfflinePageOrigin, "http", parts.host, false);
  services_.engine->AddCrossOriginWhitelistEntry(kOfflinePageOrigin, "https", parts.host, false);
}

bool NimbralApplicationDelegate::MainWindowExistsAndIsNotKey() const {
  auto handler = services_.client_handler ? services_.client_handler() : nullptr;
  BrowserFrameWindow* main_window = handler ? handler->main_window() : nullptr;
  if (!main_window) return false;
  WindowHandle key = services_.key_window ? services_.key_window() : kNullWindowHandle;
  return key != main_window->handle();
}

TerminateReply NimbralApplicationDelegate::ApplicationShouldTerminate() {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (os_terminate_ || MainWindowExistsAndIsNotKey()) services_.quit->QuitApp();
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::applicationShouldTerminate";
  LogRunLoopMode();
  if (services_.quit->IsExiting()) {
    NIMBRAL_TRACE(kTraceApp) << "  result:NSTerminateNow (already exiting)";
    return TerminateReply::kTerminateNow;
  }
  int32_t flags = services_.quit->Terminate();
  NIMBRAL_TRACE(kTraceApp) << "  flags:" << flags
                           << " result:" << (flags ? "NSTerminateLater" : "NSTerminateNow");
  if (!flags) return TerminateReply::kTerminateNow;
  delayed_termination_ = true;
  return TerminateReply::kTerminateLater;
}

void NimbralApplicationDelegate::ReadyToTerminateNow() {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::readyToTerminate";
  LogRunLoopMode();
  if (delayed_termination_) {
    NIMBRAL_TRACE(kTraceApp) << "   responding to delayed terminate";
    services_.application->replyToApplicationShouldTerminate(true);
    return;
  }
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::readyToTerminate "
                           << "(not delayed)";
  services_.application->StartTermination();
}

void NimbralApplicationDelegate::ApplicationWillTerminate() {
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::applicationWillTerminate";
  if (services_.engine) services_.engine->Shutdown();
  ClientHandler::ReleaseInstance();
  DestroyNetworkServices();
  if (will_terminate_hook_) will_terminate_hook_();
  NIMBRAL_TRACE(kTraceApp) << "  releasing application delegate";
}

void NimbralApplicationDelegate::UserLogoutContinued() {
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::userLogoutContinued";
  os_terminate_ = true;
}

void NimbralApplicationDelegate::UserLogoutCancelled() {
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::userLogoutCancelled";
  os_terminate_ = false;
}

}  // namespace nimbral
