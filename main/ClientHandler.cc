#include "main/ClientHandler.h"

#include "api/AppObject.h"
#include "api/UserAttention.h"
#include "core/AppConfig.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "main/DeveloperMode.h"
#include "main/NimbralApplication.h"
#include "main/WindowType.h"
#include "platform/DockTile.h"

namespace nimbral {
namespace {

std::shared_ptr<ClientHandler>& Instance() {
  static auto* instance = new std::shared_ptr<ClientHandler>();
  return *instance;
}

}  // namespace

std::shared_ptr<ClientHandler> ClientHandler::GetInstance() {
  if (!Instance() && GetEngine()) Instance() = std::make_shared<ClientHandler>(*GetEngine());
  return Instance();
}

void ClientHandler::ReleaseInstance() { Instance().reset(); }

ClientHandler::ClientHandler(Engine& engine, ExternalBrowser& external)
    : engine_(engine),
      trust_(*PageTrust::GetInstance()),
      popups_(engine, windows_, trust_, external),
      life_span_(
          windows_, main_browser_, popups_,
          []() { NimbralApplication::SharedApplication()->MainWindowClosed(); },
          &notification_browser_),
      load_(windows_, notification_browser_, AppConfig::GetInstance()->validity_id()),
      display_(windows_),
      request_(windows_, trust_, external),
      watchdog_([this]() { return main_window(); }),
      keyboard_(windows_, IsDeveloperMode()),
      attention_target_(windows_, main_browser_),
      attention_(attention_target_,
                 [](int64_t delay_ms, std::function<void()> task) {
                   PostDelayedTask(ThreadId::kUI, std::move(task), delay_ms);
                 }),
      context_menu_hooks_(windows_),
      notifications_(windows_, trust_, [this](const std::string& url, int type) {
        return CreateBrowserWindow(url, type);
      }) {
  SetUserAttention(&attention_);
  // The tray item lights with the windows' urgency hint.
  attention_.set_tray_attention_hook([](bool on) { DockTile::Default().SetAttention(on); });
  SetContextMenuWindowHooks(&context_menu_hooks_);
  windows_.set_on_application_activated([this]() { attention_.OnApplicationActivated(); });
  life_span_.set_notifications(&notifications_);
  load_.set_notifications(&notifications_);
}

ClientHandler::~ClientHandler() {
  if (GetUserAttention() == &attention_) SetUserAttention(nullptr);
  SetContextMenuWindowHooks(nullptr);
}

bool ClientHandler::CreateBrowserWindow(const std::string& url, int type) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "ClientHandler::CreateBrowserWindow " << UrlForLog(url)
                           << " type:" << type;
  BrowserFrameCreateInfo create;
  create.type = type;
  BrowserFrameWindow* window = windows_.Create(engine_, create, type != kMainWindowType);
  if (!window) return false;
  WindowInfo info;
  info.parent = window->handle();
  BrowserSettings settings;
  settings.developer_tools_disabled = !IsDeveloperMode();
  settings.fullscreen_enabled = IsDeveloperMode();
  if (!engine_.CreateBrowser(info, shared_from_this(), url, settings)) return false;
  if (type == kMainWindowType) watchdog_.Arm();
  return true;
}

void ClientHandler::ForwardMenuAction(int tag) {
  if (tag == 0) return;
  if (BrowserFrameWindow* window = main_window()) window->HandleMenuActionForTag(tag);
}

BrowserFrameWindow* ClientHandler::main_window() const {
  return windows_.Find(main_browser_.window_handle());
}

}  // namespace nimbral
