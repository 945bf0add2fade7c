#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "engine/Scheme.h"
#include "engine/ScriptBridgePort.h"

namespace nimbral {

// The one browsing context of the process: website data and cache storage,
// process settings and custom-scheme security rules. Every web view is
// created in it. This is the single place where web processes are
// configured (the web-process extension directory, its initialisation data
// and sandbox paths belong here too).
class WebContextGtk {
 public:
  // `cache_path` empty: nothing is stored on disk.
  explicit WebContextGtk(const std::string& cache_path);
  ~WebContextGtk();
  WebContextGtk(const WebContextGtk&) = delete;
  WebContextGtk& operator=(const WebContextGtk&) = delete;

  WebKitWebContext* context() const { return context_; }

  // Applies the security rules of a custom scheme.
  void ApplySchemeOptions(const std::string& scheme, const SchemeOptions& options);

 private:
  static WebKitWebsiteDataManager* CreateDataManager(const std::string& cache_path);
  void ConfigureWebProcesses();
  // The web-process extension, its connection data and the sandbox.
  void ConfigureBridge();
  static void OnInitializeWebExtensions(WebKitWebContext* context, gpointer self);
  void ConfigureCookies(const std::string& cache_path);

  WebKitWebContext* context_ = nullptr;
  std::unique_ptr<WebProcessEndpoint> bridge_endpoint_;  // nullptr: no bridge
};

}  // namespace nimbral
