#pragma once

#include <string>

namespace nimbral {

// What ShortenRuntimeDirectory did.
struct RuntimeDirectoryChange {
  bool changed = false;
  std::string from;  // the runtime directory given
  std::string to;    // the private folder used instead
  std::string reason;
};

// The runtime directory (XDG_RUNTIME_DIR) holds Unix sockets: the bridge's
// and those of the browser engine's sandbox (its bus proxies), each a few
// dozen characters below it. A socket's whole path must fit into 107 bytes,
// so a directory path longer than kLongestRuntimeDirectory leaves them no
// room and the engine's web processes cannot start. Then this makes a short
// private folder (0700, ours) under TMPDIR (or /tmp), points XDG_RUNTIME_DIR
// at it and keeps the session bus of the given directory reachable
// (DBUS_SESSION_BUS_ADDRESS). Call it first in main, before any library
// reads the variable.
constexpr size_t kLongestRuntimeDirectory = 67;
RuntimeDirectoryChange ShortenRuntimeDirectory();

}  // namespace nimbral
