#include "engine/gtk/Engine_gtk.h"

#include <gtk/gtk.h>

#include <vector>

#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/RunLoopMode.h"
#include "engine/ScriptDialog.h"
#include "engine/UiPump.h"
#include "engine/gtk/Browser_gtk.h"
#include "engine/gtk/DownloadSaver_gtk.h"
#include "engine/gtk/HostWindow_gtk.h"
#include "engine/gtk/PopupView_gtk.h"
#include "engine/gtk/SchemeRouter_gtk.h"
#include "engine/gtk/ScriptDialog_gtk.h"
#include "engine/gtk/UiPump_gtk.h"
#include "engine/gtk/UiTaskRunner_gtk.h"
#include "engine/gtk/WebContext_gtk.h"
#include "engine/gtk/WebUrlRequest_gtk.h"

namespace nimbral {

namespace {

// A task dispatched from inside a dialog's nested loop runs at a depth above 1.
RunLoopModeQuery CurrentRunLoopModeGtk() {
  RunLoopModeQuery query;
  query.has_run_loop = gtk_main_level() > 0;
  query.mode = g_main_depth() > 1 ? "modal" : "default";
  return query;
}

}  // namespace

std::unique_ptr<Engine> CreateDefaultEngine() { return std::make_unique<EngineGtk>(); }

EngineGtk::EngineGtk() = default;

EngineGtk::~EngineGtk() { Shutdown(); }

namespace {

// Window class and icon: the desktop matches windows to the desktop entry by
// the class (its StartupWMClass) and shows the icon in task bars and switchers.
void SetApplicationIdentity(const EngineSettings& settings) {
  if (!settings.icon_dir.empty()) {
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), settings.icon_dir.c_str());
  }
  if (!settings.icon_name.empty()) gtk_window_set_default_icon_name(settings.icon_name.c_str());
}

}  // namespace

bool EngineGtk::Initialize(const EngineSettings& settings) {
  if (running()) return true;
  if (!g_get_prgname()) g_set_prgname("nimbral");
  gdk_set_program_class("Nimbral");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    // The caller tells the person; this line is for the trace.
    NIMBRAL_TRACE(kTraceApp) << "EngineGtk::Initialize cannot open a display (DISPLAY="
                             << (display ? display : "unset") << ")";
    return false;
  }
  SetApplicationIdentity(settings);
  ui_runner_ = std::make_unique<UiTaskRunnerGtk>();
  SetTaskRunner(ThreadId::kUI, ui_runner_.get());
  file_thread_.Start();
  SetTaskRunner(ThreadId::kFile, &file_thread_);
  context_ = std::make_unique<WebContextGtk>(settings.cache_path);
  schemes_ = std::make_unique<SchemeRouterGtk>(context_->context());
  url_requests_ = std::make_unique<WebUrlRequestFactoryGtk>(context_->context());
  SetWebUrlRequestFactory(url_requests_.get());
  downloads_ = std::make_unique<DownloadSaverGtk>(
      context_->context(), [this](WebKitWebView* view) -> std::shared_ptr<Client> {
        for (auto& entry : browsers_) {
          if (entry.second->view() == view) return entry.second->client();
        }
        return nullptr;
      });
  SetScriptDialogRunner(&RunScriptDialogGtk);
  SetUiPump(&PumpMainLoopGtk);
  SetRunLoopModeProvider(&CurrentRunLoopModeGtk);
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
  SetScriptDialogRunner(nullptr);
  SetUiPump(nullptr);
  SetRunLoopModeProvider(nullptr);
  SetTaskRunner(ThreadId::kFile, nullptr);
  file_thread_.Stop();
  SetWebUrlRequestFactory(nullptr);
  url_requests_.reset();
  schemes_.reset();
  downloads_.reset();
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
  // Pages are painted without accelerated compositing: each composited page
  // kept its own layer tree and tiles in the shared web process (about
  // 16 MiB per window against 2 MiB), and a messenger's pages gain little
  // from it.
  webkit_settings_set_hardware_acceleration_policy(view_settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // The web application opens its own windows from script, not only on a
  // click; whether they open is the client's popup decision.
  webkit_settings_set_javascript_can_open_windows_automatically(view_settings, TRUE);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_->context(), "settings",
                              view_settings, nullptr));
  g_object_unref(view_settings);
  StartBrowser(WEBKIT_WEB_VIEW(view), window, info, std::move(client), url);
  return true;
}

void EngineGtk::StartBrowser(WebKitWebView* view, HostWindowGtk* window, const WindowInfo& info,
                             std::shared_ptr<Client> client, const std::string& url) {
  auto browser = std::make_shared<BrowserGtk>(
      next_browser_id_++, view, info, std::move(client), &cross_origin_,
      [this](BrowserGtk* closed) { ForgetBrowser(closed); });
  browser->set_popup_view_factory(
      [this](BrowserGtk& parent, const std::string& target_url, bool user_gesture) {
        return CreatePopupView(parent, target_url, user_gesture);
      });
  browsers_[browser.get()] = browser;
  window->Attach(GTK_WIDGET(view));
  browser->Start(url);
}

WebKitWebView* EngineGtk::CreatePopupView(BrowserGtk& parent, const std::string& url,
                                          bool user_gesture) {
  if (!running()) return nullptr;
  std::weak_ptr<BrowserGtk> weak_parent = parent.shared_from_this();
  return PopupViewGtk::Create(parent.view(), [this, weak_parent, url, user_gesture](
                                                 WebKitWebView* view, const PopupFeatures& given) {
    PopupFeatures features = given;
    features.user_gesture = user_gesture;
    DecidePopup(weak_parent, url, view, features);
  });
}

void EngineGtk::DecidePopup(const std::weak_ptr<BrowserGtk>& weak_parent, const std::string& url,
                            WebKitWebView* view, const PopupFeatures& features) {
  std::shared_ptr<BrowserGtk> parent = weak_parent.lock();
  LifeSpanHandler* life_span = parent ? parent->client()->GetLifeSpanHandler() : nullptr;
  WindowInfo info;
  bool refused = !running() || !life_span || life_span->OnBeforePopup(parent, url, features, &info);
  HostWindowGtk* window = refused ? nullptr : HostWindowGtk::FromHandle(info.parent);
  if (!window) {
    NIMBRAL_TRACE(kTraceApp) << "EngineGtk::DecidePopup refused " << UrlForLog(url);
    gtk_widget_destroy(GTK_WIDGET(view));
    return;
  }
  info.is_popup = true;
  // The page that opened the window navigates it; the browser loads nothing itself.
  StartBrowser(view, window, info, parent->client(), std::string());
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
