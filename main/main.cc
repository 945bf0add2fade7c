// Entry point: brings the host up in a fixed order and runs the message loop.

#include <cstdlib>
#include <iostream>
#include <memory>

#include "api/AppObject.h"
#include "api/CaptureObject.h"
#include "api/NetworkServicesInstance.h"
#include "api/ScriptInstaller.h"
#include "bridge/host/BridgeHost.h"
#include "bridge/host/BridgeServer.h"
#include "core/AppConfig.h"
#include "core/AppIdentity.h"
#include "core/CommandLine.h"
#include "core/ConfigFileChoice.h"
#include "core/ConsoleLog.h"
#include "core/KeyFileUserDefaults.h"
#include "core/Log.h"
#include "core/NimbralHotKeyRegistrar.h"
#include "core/NimbralSwitches.h"
#include "core/ProductInfo.h"
#include "core/RuntimeDirectory.h"
#include "core/ToasterController.h"
#include "core/UserDirectories.h"
#include "engine/BrowserCommands.h"
#include "engine/Engine.h"
#include "engine/KeyWindow.h"
#include "engine/Tasks.h"
#include "main/AppQuitProtocol.h"
#include "main/AppSchemeHandler.h"
#include "main/ApplicationMenuActions.h"
#include "main/ClientHandler.h"
#include "main/HostPageRecords.h"
#include "main/HostTermination.h"
#include "main/MainWindowPlacement.h"
#include "main/NimbralApplication.h"
#include "main/NimbralApplicationDelegate.h"
#include "main/SystemIntegration.h"
#include "main/TalkbackLoader.h"
#include "main/UpdateChecker.h"
#include "main/UsageText.h"
#include "main/WindowObjectSource.h"
#include "platform/DefaultSecretStore.h"
#include "platform/DesktopToasterView.h"
#include "platform/DockTile.h"
#include "platform/DownloadNotices.h"
#include "platform/ExternalBrowser.h"
#include "platform/FileLauncher.h"
#include "platform/HotKeys.h"
#include "platform/HttpFetcher.h"
#include "platform/MenuPlatform.h"
#include "platform/NativeWindow.h"
#include "platform/PowerMonitor.h"
#include "platform/Reachability.h"
#include "platform/Screens.h"
#include "platform/ScreenshotPortal.h"
#include "platform/SessionEnd.h"
#include "platform/SingleInstance.h"
#include "platform/SystemLog.h"
#include "platform/UpdatePresenter.h"
#include "trust/PageTrust.h"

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

// How the program introduces itself to the desktop's notification server:
// the installed desktop entry and icon let the desktop group its
// notifications and apply the user's settings for it.
nimbral::DesktopNotifierIdentity NotifierIdentity(const std::string& app_name) {
  return nimbral::DesktopNotifierIdentity{app_name, nimbral::kApplicationId,
                                          nimbral::kApplicationId};
}

// Plain notifications go to the session bus's notification server; the bus is
// reached when the first toast (or toast setting) needs it.
void InstallToastBridge(const std::string& app_name) {
  nimbral::ToasterController::SetViewFactory([app_name]() {
    return std::make_shared<nimbral::DesktopToasterView>(
        nimbral::CreateDesktopNotifier(NotifierIdentity(app_name)),
        [](std::function<void()> task) { nimbral::PostTask(nimbral::ThreadId::kUI, task); });
  });
}

nimbral::EngineSettings FillEngineSettings(const nimbral::AppConfig& config) {
  nimbral::EngineSettings settings;
  settings.cache_path = config.cache_path();
  settings.log_severity = nimbral::EngineLogSeverity::kDisable;
  settings.icon_name = nimbral::kApplicationId;
  settings.icon_dir = config.resources_dir() + "/icons";
  return settings;
}

// Reads the first usable configuration file; every file passed over is one
// line on standard error, whatever the log's destination.
void LoadConfiguration(nimbral::AppConfig& config, const std::string& switch_value) {
  nimbral::ConfigFileChoice choice =
      nimbral::ChooseConfigFile(config, switch_value, nimbral::UserConfigFile());
  for (const std::string& problem : choice.problems) {
    std::cerr << "nimbral: " << problem << std::endl;
  }
  if (!choice.file.empty()) config.Load(choice.file);
}

// Test runs only: lets the update feed use plain http on the loopback interface.
const char kLoopbackHttpFeedSwitch[] = "test-loopback-http-appcast";

}  // namespace

int main(int argc, char* argv[]) {
  using namespace nimbral;
  CommandLine::Init(argc, argv);
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  if (WriteInformationalText(command_line, std::cout)) return 0;
  // Before any library reads the runtime directory.
  const RuntimeDirectoryChange runtime_directory = ShortenRuntimeDirectory();

  std::atexit(UnbindTalkbackAtExit);
  std::unique_ptr<SystemLog> system_log = CreateSystemLog();
  BindCrashReporter(Talkback(), CrashReporterBaseDir(), *system_log);
  InstallSecretStore();

  AppConfig* config = AppConfig::GetInstance();
  if (!config) return 0;

  InitLogging(command_line.HasSwitch("logging") ? LoggingDestinationFor(kSystemLogSocketPath)
                                                : LogDestination::kNone);
  NIMBRAL_TRACE(kTraceApp) << config->name() << " main thread starting up; Logging is enabled";
  if (runtime_directory.changed) {
    NIMBRAL_LOG(kLogWarning) << "The runtime directory " << runtime_directory.from
                             << " cannot hold "
                             << "sockets (" << runtime_directory.reason << "); using "
                             << runtime_directory.to << " instead";
  } else if (!runtime_directory.reason.empty()) {
    NIMBRAL_LOG(kLogError) << "The runtime directory " << runtime_directory.from
                           << " cannot hold sockets and no shorter one could be made ("
                           << runtime_directory.reason << "); web pages may not start";
  }

  LoadConfiguration(*config, command_line.GetSwitchValue("config"));
  InstallToastBridge(config->name());

  // One instance per session: a later launch hands its URLs over and ends
  // here, before the browser starts.
  static SingleInstance* const instance = CreateSingleInstance(kApplicationId).release();
  if (!SystemIntegration::ClaimInstance(*instance, command_line.GetArgs())) return 0;

  NimbralApplication* application = NimbralApplication::SharedApplication();

  EngineSettings settings = FillEngineSettings(*config);
  NIMBRAL_TRACE(kTraceApp) << "Cache Path is " << config->cache_path();

  // Web processes reach the host's script bridge through its socket server,
  // which the engine opens when it configures them.
  SetWebProcessEndpointFactory(&CreateBridgeServer);
  SetEngine(CreateDefaultEngine());
  Engine& engine = *GetEngine();
  if (!engine.Initialize(settings)) {
    const char* display = std::getenv("DISPLAY");
    std::cerr << "nimbral: cannot open a display (DISPLAY=" << (display ? display : "unset") << ")"
              << std::endl;
    return 1;
  }

  RegisterAppScheme(engine);
  // Finished downloads are desktop notifications, for the process's life.
  const std::string app_name = config->name();
  DownloadNotices::SetDefault(new DownloadNotices(
      [app_name]() { return CreateDesktopNotifier(NotifierIdentity(app_name)); },
      CreateFileLauncher()));
  // Lives as long as the process: the file thread may still be using it at exit.
  ExternalBrowser::SetDefault(CreateExternalBrowser().release());
  Screens::SetDefault(CreateScreens().release());
  WindowSystem::SetDefault(CreateWindowSystem().release());
  // Menus, the tray and page commands of this desktop, for the process's life.
  MenuPlatform::SetDefault(CreateMenuPlatform().release());
  DockTile::SetDefault(CreateDockTile().release());
  // The main window's size and place, kept apart from the user's config.xml.
  MainWindowPlacement::Get().set_path(ConfigHomeDirectory() + "/nimbral/window-state.ini");
  SetBrowserCommands(CreateBrowserCommands().release());
  SystemIntegration::Start(CreatePowerMonitor());
  CaptureService::GetInstance()->set_portal_capturer(&CaptureWithScreenshotPortal);
  // Host names are resolved on the port's own look-up threads; results come
  // back to the UI thread.
  SetReachabilityPortFactory([]() {
    return CreateReachabilityPort(
        [](std::function<void()> task) { PostTask(ThreadId::kUI, std::move(task)); });
  });
  // Global hot keys, made on the first registration; a press is a menu command
  // for the main window.
  SetHotKeyServiceFactory([]() {
    return std::make_unique<NimbralHotKeyRegistrar>(CreateHotKeyPort(), [](int32_t tag) {
      if (auto handler = ClientHandler::GetInstance()) handler->ForwardMenuAction(tag);
    });
  });

  // Every new script context of every page gets the host's script objects.
  BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
  SetWindowObjectSource(&WindowObjectForFrame);
  // Only trusted pages get them; the bridge takes a main frame's address from
  // the host's own records.
  BridgeHost::GetInstance()->set_host_page_urls(new HostPageRecords());  // kept until exit
  SetPageCheck([](const ScriptFrame& frame) { return PageTrust::GetInstance()->AdmitPage(frame); });
  // With switch `logging` the pages' console messages go to the console log.
  if (command_line.HasSwitch("logging")) {
    static ConsoleLog* const console_log = new ConsoleLog(config->GetDataPath("console.log"));
    BridgeHost::GetInstance()->SetConsoleHook(
        [](const std::string& message, const std::string& source, int line) {
          console_log->Write(message, source, line);
        });
  }

  NimbralApplicationDelegate::Services services;
  services.engine = &engine;
  services.application = application;
  services.quit = &AppObjectQuitProtocol();
  services.key_window = &GetKeyWindowHandle;
  services.client_handler = &ClientHandler::GetInstance;
  services.system_log = system_log.get();
  // Update checks: only when the configuration names a feed.
  std::unique_ptr<HttpFetcher> update_fetcher;
  std::unique_ptr<UpdatePresenter> update_presenter;
  std::unique_ptr<KeyFileUserDefaults> user_defaults;
  std::unique_ptr<UpdateChecker> update_checker;
  if (!config->appcast_url().empty()) {
    update_fetcher =
        CreateHttpFetcher(UpdateChecker::kTimeoutSeconds, UpdateChecker::kMaxFeedBytes);
    update_presenter = CreateUpdatePresenter();
    user_defaults = std::make_unique<KeyFileUserDefaults>(KeyFileUserDefaults::DefaultPath());
    UpdateChecker::Settings update_settings;
    update_settings.appcast_url = config->appcast_url();
    update_settings.app_name = config->name();
    update_settings.current_version = kHostVersion;
    update_settings.allow_loopback_http = command_line.HasSwitch(kLoopbackHttpFeedSwitch);
    update_checker =
        std::make_unique<UpdateChecker>(update_settings, *update_fetcher, *update_presenter,
                                        *user_defaults, ExternalBrowser::Default());
    services.update_checker = update_checker.get();
  }
  auto* delegate = new NimbralApplicationDelegate(services, config->main_url());
  // The main menu's Quit, Close and update check run through the delegate.
  InstallApplicationMenuActions(*application, *delegate);

  // Logout (the session manager) and shutdown (logind) start the
  // termination handshake; both wait for it, for a bounded time.
  SessionHandlers session_handlers;
  session_handlers.ending = [delegate, application]() {
    delegate->UserLogoutContinued();
    application->StartTermination();
  };
  session_handlers.ending_cancelled = [delegate]() { delegate->UserLogoutCancelled(); };
  instance->SetSessionEndHandler(session_handlers.ending);
  std::unique_ptr<ShutdownWatcher> shutdown = CreateShutdownWatcher(session_handlers);
  delegate->set_will_terminate_hook([&shutdown]() {
    shutdown->Release();
    instance->ReleaseSessionEnd();
  });

  // A termination that no page vetoes closes the windows, then the delegate
  // answers the pending request and the loop ends.
  HostTermination termination([delegate]() { delegate->ReadyToTerminateNow(); });
  AppObjectImpl::GetInstance()->set_termination_delegate(&termination);
  application->set_quit_protocol(services.quit);
  application->set_end_main_loop([&engine]() { engine.QuitMessageLoop(); });

  PostTask(ThreadId::kUI, [delegate]() { delegate->CreateApp(); });
  // The system bus is reached asynchronously, after the first page has started.
  PostTask(ThreadId::kUI, [&shutdown]() { shutdown->Start(); });

  engine.RunMessageLoop();

  AppObjectImpl::GetInstance()->set_termination_delegate(nullptr);
  delegate->ApplicationWillTerminate();
  delete delegate;
  return 0;
}
