#include "tests/fakes/FakeEngine.h"

namespace nimbral {

FakeUiTaskRunner::FakeUiTaskRunner() : thread_(std::this_thread::get_id()) {
  SetTaskRunner(ThreadId::kUI, this);
}

FakeUiTaskRunner::~FakeUiTaskRunner() { SetTaskRunner(ThreadId::kUI, nullptr); }

bool FakeUiTaskRunner::PostTask(Task task) {
  tasks_.push_back(std::move(task));
  return true;
}

bool FakeUiTaskRunner::PostDelayedTask(Task task, int64_t) { return PostTask(std::move(task)); }

bool FakeUiTaskRunner::RunsTasksOnCurrentThread() const {
  return std::this_thread::get_id() == thread_;
}

void FakeUiTaskRunner::RunPending() {
  while (!tasks_.empty()) {
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    task();
  }
}

void FakeHostWindow::Close() {
  if (closed_) return;
  closed_ = true;
  visible_ = false;
  if (on_destroy) on_destroy();
  if (on_closed_) on_closed_();
}

void FakeBrowser::CloseBrowser() {
  if (host) host->Close();
}

FakeEngine::~FakeEngine() { Shutdown(); }

void FakeEngine::Shutdown() {
  for (auto& window : windows) window->Close();
}

bool FakeEngine::Initialize(const EngineSettings& new_settings) {
  settings = new_settings;
  return true;
}

bool FakeEngine::RegisterCustomScheme(const std::string& scheme, const SchemeOptions& options) {
  schemes[scheme] = options;
  return true;
}

bool FakeEngine::RegisterSchemeHandlerFactory(const std::string& scheme, const std::string& domain,
                                              std::shared_ptr<SchemeHandlerFactory> factory) {
  factories[scheme + "://" + domain] = std::move(factory);
  return true;
}

bool FakeEngine::AddCrossOriginWhitelistEntry(const std::string& source_origin,
                                              const std::string& target_protocol,
                                              const std::string& target_domain,
                                              bool allow_target_subdomains) {
  cross_origin_entries.push_back(source_origin + " " + target_protocol + " " + target_domain +
                                 (allow_target_subdomains ? " subdomains" : " exact"));
  return true;
}

HostWindow* FakeEngine::CreateHostWindow(const HostWindowOptions& options) {
  windows.push_back(std::make_unique<FakeHostWindow>(windows.size() + 1));
  return windows.back().get();
}

bool FakeEngine::CreateBrowser(const WindowInfo& info, std::shared_ptr<Client> client,
                               const std::string& url, const BrowserSettings& settings) {
  auto browser = std::make_shared<FakeBrowser>(static_cast<int>(browsers.size() + 1), info.parent);
  browser->client = client;
  browser->frame->url = url;
  browser->popup = info.is_popup;
  for (auto& window : windows) {
    if (window->GetHandle() != info.parent) continue;
    browser->host = window.get();
    window->on_destroy = [browser]() {
      if (auto* life_span = browser->client->GetLifeSpanHandler()) {
        life_span->OnBeforeClose(browser);
      }
    };
  }
  browsers.push_back(browser);
  if (auto* life_span = client->GetLifeSpanHandler()) life_span->OnAfterCreated(browser);
  return true;
}

std::shared_ptr<FakeBrowser> FakeEngine::OpenPopup(FakeBrowser& parent, const std::string& url,
                                                   const PopupFeatures& features) {
  LifeSpanHandler* life_span = parent.client->GetLifeSpanHandler();
  WindowInfo info;
  if (!life_span ||
      life_span->OnBeforePopup(browsers[parent.GetIdentifier() - 1], url, features, &info) ||
      info.parent == kNullWindowHandle) {
    return nullptr;
  }
  info.is_popup = true;
  if (!CreateBrowser(info, parent.client, std::string(), BrowserSettings())) return nullptr;
  return browsers.back();
}

void FakeEngine::CommitLoad(FakeBrowser& browser, const std::string& url) {
  browser.frame->url = url;
  if (auto* load = browser.client->GetLoadHandler()) {
    load->OnLoadStart(browsers[browser.GetIdentifier() - 1], browser.frame);
  }
}

void FakeEngine::FinishLoad(FakeBrowser& browser, int status) {
  if (auto* load = browser.client->GetLoadHandler()) {
    load->OnLoadEnd(browsers[browser.GetIdentifier() - 1], browser.frame, status);
  }
}

void FakeEngine::ChangeTitle(FakeBrowser& browser, const std::string& title) {
  browser.title = title;
  if (auto* display = browser.client->GetDisplayHandler()) {
    display->OnTitleChange(browsers[browser.GetIdentifier() - 1], title);
  }
}

}  // namespace nimbral
