#pragma once

#include <string>

namespace nimbral {

// Absolute folder of the web-process extension: "../lib" beside the executable.
std::string WebExtensionDirectory();

// Whether WebKitGTK's web-process sandbox (bubblewrap with its own user, PID
// and network namespaces) can start on this machine. When it cannot, says so
// once in the log; web processes then run unsandboxed rather than not at all.
bool WebProcessSandboxCanStart();

}  // namespace nimbral
