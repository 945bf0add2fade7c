#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "engine/CrossOriginList.h"
#include "engine/Engine.h"
#include "engine/WorkerThread.h"

namespace nimbral {

class BrowserGtk;
class DownloadSaverGtk;
class HostWindowGtk;
class SchemeRouterGtk;
class UiTaskRunnerGtk;
class WebContextGtk;
class WebUrlRequestFactoryGtk;

// The engine on GTK 3 and WebKitGTK: the GLib main loop is the message loop,
// the calling thread of Initialize is the UI thread.
class EngineGtk : public Engine {
 public:
  EngineGtk();
  ~EngineGtk() override;

  bool Initialize(const EngineSettings& settings) override;
  void RunMessageLoop() override;
  void QuitMessageLoop() override;
  void Shutdown() override;

  bool RegisterCustomScheme(const std::string& scheme, const SchemeOptions& options) override;
  bool RegisterSchemeHandlerFactory(const std::string& scheme, const std::string& domain,
                                    std::shared_ptr<SchemeHandlerFactory> factory) override;
  bool AddCrossOriginWhitelistEntry(const std::string& source_origin,
                                    const std::string& target_protocol,
                                    const std::string& target_domain,
                                    bool allow_target_subdomains) override;

  HostWindow* CreateHostWindow(const HostWindowOptions& options) override;
  bool CreateBrowser(const WindowInfo& info, std::shared_ptr<Client> client, const std::string& url,
                     const BrowserSettings& settings) override;

 private:
  bool running() const { return context_ != nullptr; }
  void OnHostWindowDestroyed(WindowHandle handle);
  void ForgetBrowser(BrowserGtk* browser);
  // Registers a browser for `view` inside `window` and starts it.
  void StartBrowser(WebKitWebView* view, HostWindowGtk* window, const WindowInfo& info,
                    std::shared_ptr<Client> client, const std::string& url);
  WebKitWebView* CreatePopupView(BrowserGtk& parent, const std::string& url, bool user_gesture);
  void DecidePopup(const std::weak_ptr<BrowserGtk>& parent, const std::string& url,
                   WebKitWebView* view, const PopupFeatures& features);

  std::unique_ptr<UiTaskRunnerGtk> ui_runner_;
  WorkerThread file_thread_;
  std::unique_ptr<WebContextGtk> context_;
  std::unique_ptr<DownloadSaverGtk> downloads_;
  std::unique_ptr<SchemeRouterGtk> schemes_;
  std::unique_ptr<WebUrlRequestFactoryGtk> url_requests_;
  CrossOriginList cross_origin_;
  std::map<BrowserGtk*, std::shared_ptr<BrowserGtk>> browsers_;
  int next_browser_id_ = 1;
  bool quit_requested_ = false;
};

}  // namespace nimbral
