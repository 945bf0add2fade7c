// Entry point: brings the host up in a fixed order and runs the message loop.

#include <cstdlib>
#include <iostream>
#include <memory>

#include "api/AppObject.h"
#include "api/CaptureObject.h"
#include "api/NetworkServicesInstance.h"
#include "api/ScriptInstaller.h"
#include "core/AppConfig.h"
#include "core/AppIdentity.h"
#include "core/CommandLine.h"
#include "core/Log.h"
#include "core/NimbralHotKeyRegistrar.h"
#include "core/NimbralSwitches.h"
#include "core/ProductInfo.h"
#include "core/ToasterController.h"
#include "engine/BridgeHost.h"
#include "engine/BrowserCommands.h"
#include "engine/Engine.h"
#include "engine/Tasks.h"
#include "main/AppSchemeHandler.h"
#include "main/ClientHandler.h"
#include "main/HostTermination.h"
#include "main/NimbralApplication.h"
#include "main/NimbralApplicationDelegate.h"
#include "main/SystemIntegration.h"
#include "main/TalkbackLoader.h"
#include "main/UsageText.h"
#include "main/WindowObjectSource.h"
#include "platform/DefaultSecretStore.h"
#include "platform/DockTile.h"
#include "platform/DesktopToasterView.h"
#include "platform/ExternalBrowser.h"
#include "platform/MenuPlatform.h"
#include "platform/NativeWindow.h"
#include "platform/PowerMonitor.h"
#include "platform/HotKeys.h"
#include "platform/Reachability.h"
#include "platform/Screens.h"
#include "platform/ScreenshotPortal.h"
#include "platform/SingleInstance.h"
#include "platform/SystemLog.h"

namespace {

nimbral::TalkbackLoader& Talkback() {
  static auto* loader = new nimbral::TalkbackLoader();
  return *loader;
}

// Process-exit handler: ends crash reporting when the library is bound.
void UnbindTalkbackAtExit() { Talkback().Unbind(); }

// Makes the user's keyring the store behind SecretStore::Default(). The store
// lives as long as the process, so no script object can outlive it.
void InstallSecretStore() {
  static nimbral::SecretStore* const store = nimbral::CreateDefaultSecretStore().release();
  nimbral::SecretStore::SetDefault(store);
}

// Plain notifications go to the session bus's notification server; the bus is
// reached when the first toast (or toast setting) needs it.
void InstallToastBridge(const std::string& app_name) {
  nimbral::ToasterController::SetViewFactory([app_name]() {
    return std::make_shared<nimbral::DesktopToasterView>(
        nimbral::CreateDesktopNotifier(app_name, "nimbral"));
  });
}

nimbral::EngineSettings FillEngineSettings(const nimbral::AppConfig& config) {
  nimbral::EngineSettings settings;
  settings.cache_path = config.cache_path();
  settings.log_severity = nimbral::EngineLogSeverity::kDisable;
  settings.icon_name = nimbral::kDesktopId;
  settings.icon_dir = config.resources_dir() + "/icons";
  return settings;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace nimbral;
  CommandLine::Init(argc, argv);
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  if (WriteInformationalText(command_line, std::cout)) return 0;

  std::atexit(UnbindTalkbackAtExit);
  std::unique_ptr<SystemLog> system_log = CreateSystemLog();
  BindCrashReporter(Talkback(), CrashReporterBaseDir(), *system_log);
  InstallSecretStore();

  AppConfig* config = AppConfig::GetInstance();
  if (!config) return 0;

  InitLogging(command_line.HasSwitch("logging") ? LogDestination::kSystemLog
                                                : LogDestination::kNone);
  NIMBRAL_TRACE(kTraceApp) << config->name() << " main thread starting up; Logging is enabled";

  config->Load(command_line.GetSwitchValue("config"));
  InstallToastBridge(config->name());

  // One instance per session: a later launch hands its URLs over and ends
  // here, before the browser starts.
  static SingleInstance* const instance = CreateSingleInstance(kApplicationId).release();
  if (!SystemIntegration::ClaimInstance(*instance, command_line.GetArgs())) return 0;

  NimbralApplication::SharedApplication();

  EngineSettings settings = FillEngineSettings(*config);
  NIMBRAL_TRACE(kTraceApp) << "Cache Path is " << config->cache_path();

  SetEngine(CreateDefaultEngine());
  Engine& engine = *GetEngine();
  engine.Initialize(settings);

  RegisterAppScheme(engine);
  // Lives as long as the process: the file thread may still be using it at exit.
  ExternalBrowser::SetDefault(CreateExternalBrowser().release());
  // Menus, the tray and page commands of this desktop, for the process's life.
  MenuPlatform::SetDefault(CreateMenuPlatform().release());
  DockTile::SetDefault(CreateDockTile().release());
  SetBrowserCommands(CreateBrowserCommands().release());
  Screens::SetDefault(CreateScreens().release());
  WindowSystem::SetDefault(CreateWindowSystem().release());
  SystemIntegration::Start(CreatePowerMonitor());
  CaptureService::GetInstance()->set_portal_capturer(&CaptureWithScreenshotPortal);
  // Host names are resolved on the file thread; results come back to the UI thread.
  SetReachabilityPortFactory([]() {
    return CreateReachabilityPort(
        [](std::function<void()> task) { PostTask(ThreadId::kFile, std::move(task)); },
        [](std::function<void()> task) { PostTask(ThreadId::kUI, std::move(task)); });
  });
  // Global hot keys, made on the first registration; a press is a menu command
  // for the main window.
  SetHotKeyServiceFactory([]() {
    return std::make_unique<NimbralHotKeyRegistrar>(CreateHotKeyPort(), [](int32_t tag) {
      if (auto handler = ClientHandler::GetInstance()) handler->ForwardMenuAction(tag);
    });
  });

  // Every new script context of every page gets the host's script objects;
  // a termination that no page vetoes closes the windows and ends the loop.
  BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
  SetWindowObjectSource(&WindowObjectForFrame);
  HostTermination termination(engine);
  AppObjectImpl::GetInstance()->set_termination_delegate(&termination);

  auto* delegate = new NimbralApplicationDelegate(engine, config->main_url());
  PostTask(ThreadId::kUI, [delegate]() { delegate->CreateApp(); });

  engine.RunMessageLoop();

  AppObjectImpl::GetInstance()->set_termination_delegate(nullptr);
  delegate->ApplicationWillTerminate();
  delete delegate;
  return 0;
}
