#include "main/ClientHandler.h"

#include "api/AppObject.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "main/WindowType.h"
#include "core/LogUrl.h"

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
      gate_(*AppObjectImpl::GetInstance()),
      popups_(engine, windows_, gate_, external),
      life_span_(windows_, main_browser_, popups_, [this]() { engine_.QuitMessageLoop(); }),
      load_(windows_),
      display_(windows_) {}

bool ClientHandler::CreateBrowserWindow(const std::string& url, int type) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "ClientHandler::CreateBrowserWindow " << UrlForLog(url) << " type:" << type;
  BrowserFrameWindow* window = windows_.Create(engine_, type);
  if (!window) return false;
  if (type != kMainWindowType) window->Show();
  WindowInfo info;
  info.parent = window->handle();
  return engine_.CreateBrowser(info, shared_from_this(), url, BrowserSettings());
}

BrowserFrameWindow* ClientHandler::main_window() const {
  return windows_.Find(main_browser_.window_handle());
}

}  // namespace nimbral
