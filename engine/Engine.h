#pragma once

#include <memory>
#include <string>

#include "engine/Browser.h"
#include "engine/Client.h"
#include "engine/HostWindow.h"
#include "engine/Scheme.h"

namespace nimbral {

// Severity below which the engine's own log is dropped; kDisable turns it off.
enum class EngineLogSeverity { kDefault, kVerbose, kInfo, kWarning, kError, kDisable = 99 };

struct EngineSettings {
  // Directory for the engine's cache; website data (cookies, local storage,
  // databases) lives below it. Empty: nothing is kept on disk.
  std::string cache_path;
  EngineLogSeverity log_severity = EngineLogSeverity::kDefault;
  // The windows' icon, by name from the icon theme; icon_dir (a folder holding
  // a hicolor/ icon tree of the application) is searched too, for a program not installed.
  std::string icon_name;
  std::string icon_dir;
};

// The embedded browser engine. One per process; every method runs on the UI
// thread, which is the thread that called Initialize.
class Engine {
 public:
  virtual ~Engine() = default;

  // Sets up the toolkit, the browsing context and the UI and file threads.
  // False when the engine cannot run (for example without a display); the
  // message loop then returns at once and nothing can be created.
  virtual bool Initialize(const EngineSettings& settings) = 0;
  // Runs until QuitMessageLoop.
  virtual void RunMessageLoop() = 0;
  virtual void QuitMessageLoop() = 0;
  // Closes remaining browsers, stops the file thread, releases the context.
  virtual void Shutdown() = 0;

  virtual bool RegisterCustomScheme(const std::string& scheme, const SchemeOptions& options) = 0;
  // Requests of `scheme` for host `domain` go to `factory`; requests for
  // other hosts of the scheme fail.
  virtual bool RegisterSchemeHandlerFactory(const std::string& scheme, const std::string& domain,
                                            std::shared_ptr<SchemeHandlerFactory> factory) = 0;
  // Lets pages of `source_origin` ("scheme://host") make requests to
  // `target_domain` over `target_protocol` without cross-origin checks.
  virtual bool AddCrossOriginWhitelistEntry(const std::string& source_origin,
                                            const std::string& target_protocol,
                                            const std::string& target_domain,
                                            bool allow_target_subdomains) = 0;

  // A new hidden top-level window, or nullptr when the engine is not running.
  virtual HostWindow* CreateHostWindow(const HostWindowOptions& options) = 0;
  // Creates a browser in `info.parent` and starts loading `url`. The client's
  // OnAfterCreated reports the browser. False when it cannot be created.
  virtual bool CreateBrowser(const WindowInfo& info, std::shared_ptr<Client> client,
                             const std::string& url, const BrowserSettings& settings) = 0;
};

// The process's engine; nullptr until SetEngine. Not thread-safe: set it once
// at start-up, before the message loop.
Engine* GetEngine();
void SetEngine(std::unique_ptr<Engine> engine);

// The engine of this build (WebKitGTK on Linux). Defined by the engine
// implementation, so only the executable links it.
std::unique_ptr<Engine> CreateDefaultEngine();

}  // namespace nimbral
