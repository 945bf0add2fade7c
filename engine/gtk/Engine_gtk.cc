#include "engine/gtk/Engine_gtk.h"

#include <gtk/gtk.h>

#include <vector>

#include "core/NimbralSwitches.h"
#include "engine/gtk/Browser_gtk.h"
#include "engine/gtk/HostWindow_gtk.h"
#include "engine/gtk/SchemeRouter_gtk.h"
#include "engine/gtk/UiTaskRunner_gtk.h"
#include "engine/gtk/WebContext_gtk.h"

namespace nimbral {

std::unique_ptr<Engine> CreateDefaultEngine() { return std::make_unique<EngineGtk>(); }

EngineGtk::EngineGtk() = default;

EngineGtk::~EngineGtk() { Shutdown(); }

bool EngineGtk::Initialize(const EngineSettings& settings) {
  if (running()) return true;
  if (!gtk_init_check(nullptr, nullptr)) {
    NIMBRAL_LOG(kLogError) << "EngineGtk::Initialize cannot open a display";
    return false;
  }
  ui_runner_ = std::make_unique<UiTaskRunnerGtk>();
  SetTaskRunner(ThreadId::kUI, ui_runner_.get());
  file_thread_.Start();
  SetTaskRunner(ThreadId::kFile, &file_thread_);
  context_ = std::make_unique<WebContextGtk>(settings.cache_path);
  schemes_ = std::make_unique<SchemeRouterGtk>(context_->context());
  return true;
}

void EngineGtk::RunMessageLoop() {
  if (!running() || quit_requested_) return;
  gtk_main();
}

void EngineGtk::QuitMessageLoop() {
  quit_requested_ = true;
  if (gtk_main_level() > 0) gtk_main_quit();
}

void EngineGtk::Shutdown() {
  if (!running()) return;
  NIMBRAL_REQUIRE_UI_THREAD();
  std::vector<WindowHandle> windows;
  for (auto& entry : browsers_) windows.push_back(entry.second->GetWindowHandle());
  for (WindowHandle handle : windows) {
    if (HostWindowGtk* window = HostWindowGtk::FromHandle(handle)) window->Close();
  }
  browsers_.clear();
  SetTaskRunner(ThreadId::kFile, nullptr);
  file_thread_.Stop();
  schemes_.reset();
  context_.reset();
  SetTaskRunner(ThreadId::kUI, nullptr);
  ui_runner_.reset();
}

bool EngineGtk::RegisterCustomScheme(const std::string& scheme, const SchemeOptions& options) {
  if (!running()) return false;
  context_->ApplySchemeOptions(scheme, options);
  schemes_->AddScheme(scheme);
  return true;
}

bool EngineGtk::RegisterSchemeHandlerFactory(const std::string& scheme, const std::string& domain,
                                             std::shared_ptr<SchemeHandlerFactory> factory) {
  if (!running() || !factory) return false;
  schemes_->AddFactory(scheme, domain, std::move(factory));
  return true;
}

bool EngineGtk::AddCrossOriginWhitelistEntry(const std::string& source_origin,
                                             const std::string& target_protocol,
                                             const std::string& target_domain,
                                             bool allow_target_subdomains) {
  return cross_origin_.AddEntry(source_origin, target_protocol, target_domain,
                                allow_target_subdomains);
}

HostWindow* EngineGtk::CreateHostWindow(const HostWindowOptions& options) {
  if (!running()) return nullptr;
  return new HostWindowGtk(options, [this](WindowHandle handle) { OnHostWindowDestroyed(handle); });
}

bool EngineGtk::CreateBrowser(const WindowInfo& info, std::shared_ptr<Client> client,
                              const std::string& url, const BrowserSettings& settings) {
  HostWindowGtk* window = HostWindowGtk::FromHandle(info.parent);
  if (!running() || !window || !client) return false;
  WebKitSettings* view_settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(view_settings, !settings.developer_tools_disabled);
  webkit_settings_set_enable_fullscreen(view_settings, settings.fullscreen_enabled);
  // A document restored from the back-forward cache would keep script objects
  // whose bridge context has ended; every document loads afresh instead.
  webkit_settings_set_enable_page_cache(view_settings, FALSE);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_->context(), "settings",
                              view_settings, nullptr));
  g_object_unref(view_settings);
  auto browser = std::make_shared<BrowserGtk>(
      next_browser_id_++, WEBKIT_WEB_VIEW(view), info, std::move(client), &cross_origin_,
      [this](BrowserGtk* closed) { ForgetBrowser(closed); });
  browsers_[browser.get()] = browser;
  window->Attach(view);
  browser->Start(url);
  return true;
}

void EngineGtk::OnHostWindowDestroyed(WindowHandle handle) {
  std::vector<std::shared_ptr<BrowserGtk>> inside;
  for (auto& entry : browsers_) {
    if (entry.second->GetWindowHandle() == handle) inside.push_back(entry.second);
  }
  for (auto& browser : inside) browser->OnHostDestroyed();
}

void EngineGtk::ForgetBrowser(BrowserGtk* browser) { browsers_.erase(browser); }

}  // namespace nimbral
