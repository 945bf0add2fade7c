#pragma once

#include <string>

#include "engine/Browser.h"

namespace nimbral {

// Developer mode: the marker file "devtools_resources.pak" in the resources
// folder together with switch `dt`. It turns on WebKit's developer extras
// and full screen, the developer keys, and with switch `devtools` the web
// inspector on every ordinary page.
class DeveloperMode {
 public:
  static bool IsOn();
  static bool HasMarkerFile();
  // The settings of every browser the host creates.
  static BrowserSettings Settings();
};

// Runs the test script named by switch `qa` in the first main page that
// loads, once per process. The file is read with a size limit; an empty or
// unreadable file is skipped.
class TestScriptInjector {
 public:
  static constexpr size_t kMaxScriptBytes = 4 * 1024 * 1024;

  // Injects into `frame` unless a page already had its turn. False when
  // nothing was injected.
  bool InjectOnce(Frame& frame);
  // Reads `path` whole when it is a regular file of at most the limit.
  static bool ReadScript(const std::string& path, std::string* script);

 private:
  bool done_ = false;
};

}  // namespace nimbral
