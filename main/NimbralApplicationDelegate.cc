#include "main/NimbralApplicationDelegate.h"

#include "core/AppConfig.h"
#include "core/NimbralSwitches.h"
#include "engine/Engine.h"
#include "engine/Tasks.h"
#include "engine/Url.h"
#include "main/ClientHandler.h"
#include "main/MainMenu.h"
#include "main/WindowType.h"

namespace nimbral {
namespace {

const char kOfflinePageOrigin[] = "app://nonet";

}  // namespace

NimbralApplicationDelegate::NimbralApplicationDelegate(Engine& engine, std::string main_url)
    : engine_(engine), main_url_(std::move(main_url)) {}

void NimbralApplicationDelegate::CreateApp() {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::createApp";
  InstallMainMenu(AppConfig::GetInstance()->GetResourcePath("MainMenu.xml"));
  AllowOfflinePageToReachStartHost();
  if (auto handler = ClientHandler::GetInstance()) {
    handler->CreateBrowserWindow(main_url_, kMainWindowType);
  }
  // The tray reaches the session bus on its own; the first load never waits.
  PostTask(ThreadId::kUI, []() { StartDockTile(); });
}

void NimbralApplicationDelegate::AllowOfflinePageToReachStartHost() {
  UrlParts parts;
  if (main_url_.empty() || !ParseURL(main_url_, &parts)) return;
  engine_.AddCrossOriginWhitelistEntry(kOfflinePageOrigin, "http", parts.host, false);
  engine_.AddCrossOriginWhitelistEntry(kOfflinePageOrigin, "https", parts.host, false);
}

void NimbralApplicationDelegate::ApplicationWillTerminate() {
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::applicationWillTerminate";
  engine_.Shutdown();
  ClientHandler::ReleaseInstance();
  NIMBRAL_TRACE(kTraceApp) << "  releasing application delegate";
}

}  // namespace nimbral
