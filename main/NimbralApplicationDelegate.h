#pragma once

#include <string>

namespace nimbral {

class Engine;

// Brings up the user interface once the message loop runs and tears it down
// at termination. UI thread only.
class NimbralApplicationDelegate {
 public:
  NimbralApplicationDelegate(Engine& engine, std::string main_url);
  NimbralApplicationDelegate(const NimbralApplicationDelegate&) = delete;
  NimbralApplicationDelegate& operator=(const NimbralApplicationDelegate&) = delete;

  // Lets the offline page reach the start URL's host and opens the main
  // window (hidden until its page has loaded) on the start URL.
  void CreateApp();
  // Shuts the engine down and releases the client handler.
  void ApplicationWillTerminate();

 private:
  void AllowOfflinePageToReachStartHost();

  Engine& engine_;
  std::string main_url_;
};

}  // namespace nimbral
