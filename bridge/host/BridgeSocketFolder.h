#pragma once

#include <string>
#include <vector>

namespace nimbral {

// Where the bridge's Unix socket lives: a fresh private folder (0700, owned
// by this user) and the socket's path inside it.
struct BridgeSocketPlace {
  std::string directory;
  std::string socket_path;
  // Not in the first parent asked for; `reason` says why that one failed.
  bool fallback = false;
  std::string reason;
};

// Makes the socket's folder under the first of `parents` (in order) where the
// socket's path fits into a Unix socket address and a private folder can be
// made. A long runtime directory (about 90 characters and more) leaves no
// room for the socket's name, so callers list a short folder after it. False
// when no parent serves; `place->reason` then says why the first failed.
bool MakeBridgeSocketFolder(const std::vector<std::string>& parents, BridgeSocketPlace* place);

// Removes what MakeBridgeSocketFolder made (the socket, then the folder).
void RemoveBridgeSocketFolder(const BridgeSocketPlace& place);

}  // namespace nimbral
