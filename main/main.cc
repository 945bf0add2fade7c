// Entry point: brings the host up in a fixed order and runs the message loop.

#include <cstdlib>
#include <memory>

#include "api/AppObject.h"
#include "api/ScriptInstaller.h"
#include "core/AppConfig.h"
#include "core/CommandLine.h"
#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "core/ToasterController.h"
#include "engine/BridgeHost.h"
#include "engine/Engine.h"
#include "engine/Tasks.h"
#include "main/AppSchemeHandler.h"
#include "main/HostTermination.h"
#include "main/NimbralApplication.h"
#include "main/NimbralApplicationDelegate.h"
#include "main/TalkbackLoader.h"
#include "main/WindowObjectSource.h"
#include "platform/DefaultSecretStore.h"
#include "platform/DesktopToasterView.h"
#include "platform/ExternalBrowser.h"
#include "platform/NativeWindow.h"
#include "platform/Screens.h"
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
  return settings;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace nimbral;
  CommandLine::Init(argc, argv);
  const CommandLine& command_line = CommandLine::ForCurrentProcess();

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

  NimbralApplication::SharedApplication();

  EngineSettings settings = FillEngineSettings(*config);
  NIMBRAL_TRACE(kTraceApp) << "Cache Path is " << config->cache_path();

  SetEngine(CreateDefaultEngine());
  Engine& engine = *GetEngine();
  engine.Initialize(settings);

  RegisterAppScheme(engine);
  // Lives as long as the process: the file thread may still be using it at exit.
  ExternalBrowser::SetDefault(CreateExternalBrowser().release());
  Screens::SetDefault(CreateScreens().release());
  WindowSystem::SetDefault(CreateWindowSystem().release());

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
