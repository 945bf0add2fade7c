#include "engine/gtk/WebContext_gtk.h"

#include "core/NimbralSwitches.h"
#include "engine/gtk/PageNotifications_gtk.h"
#include "engine/gtk/WebProcessSandbox_gtk.h"

namespace nimbral {
namespace {

// Sub-directories of the cache path.
const char kWebsiteDataDir[] = "/WebsiteData";
const char kHttpCacheDir[] = "/HttpCache";
const char kCookiesFile[] = "/WebsiteData/cookies.sqlite";

}  // namespace

WebContextGtk::WebContextGtk(const std::string& cache_path) {
  WebKitWebsiteDataManager* data_manager = CreateDataManager(cache_path);
  context_ = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  ConfigureWebProcesses();
  ConfigureCookies(cache_path);
}

WebContextGtk::~WebContextGtk() { g_object_unref(context_); }

WebKitWebsiteDataManager* WebContextGtk::CreateDataManager(const std::string& cache_path) {
  if (cache_path.empty()) return webkit_website_data_manager_new_ephemeral();
  std::string data_dir = cache_path + kWebsiteDataDir;
  std::string cache_dir = cache_path + kHttpCacheDir;
  NIMBRAL_TRACE(kTraceApp) << "WebContextGtk::CreateDataManager data:" << data_dir
                           << " cache:" << cache_dir;
  return webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                         "base-cache-directory", cache_dir.c_str(), nullptr);
}

void WebContextGtk::ConfigureWebProcesses() {
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_WEB_BROWSER);
  ConfigureBridge();
  ConnectNotificationPermissionSeeds(context_);
}

void WebContextGtk::ConfigureBridge() {
  bridge_endpoint_ = CreateWebProcessEndpoint();
  std::string extension_dir = WebExtensionDirectory();
  webkit_web_context_set_web_extensions_directory(context_, extension_dir.c_str());
  g_signal_connect(context_, "initialize-web-extensions",
                   G_CALLBACK(&WebContextGtk::OnInitializeWebExtensions), this);
  // Before the first web process starts: afterwards the setting has no effect.
  if (WebProcessSandboxCanStart()) {
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
    webkit_web_context_add_path_to_sandbox(context_, extension_dir.c_str(), TRUE);
    if (bridge_endpoint_ && bridge_endpoint_->is_listening()) {
      webkit_web_context_add_path_to_sandbox(context_, bridge_endpoint_->directory().c_str(), TRUE);
    }
  }
}

void WebContextGtk::OnInitializeWebExtensions(WebKitWebContext* context, gpointer self) {
  auto* web_context = static_cast<WebContextGtk*>(self);
  WebProcessEndpoint* endpoint = web_context->bridge_endpoint_.get();
  if (!endpoint) return;
  const std::string& path = endpoint->socket_path();
  const std::string& token = endpoint->token();
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(ss)", path.c_str(), token.c_str()));
}

void WebContextGtk::ConfigureCookies(const std::string& cache_path) {
  WebKitCookieManager* cookies = webkit_web_context_get_cookie_manager(context_);
  webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
  if (cache_path.empty()) return;
  std::string file = cache_path + kCookiesFile;
  webkit_cookie_manager_set_persistent_storage(cookies, file.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

void WebContextGtk::ApplySchemeOptions(const std::string& scheme, const SchemeOptions& options) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  const char* name = scheme.c_str();
  if (options.is_local) webkit_security_manager_register_uri_scheme_as_local(security, name);
  if (options.is_display_isolated) {
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, name);
  }
  // A standard scheme behaves like "http": its pages have a host-based origin
  // and may be the target of cross-origin requests.
  if (options.is_standard)
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name);
}

}  // namespace nimbral
