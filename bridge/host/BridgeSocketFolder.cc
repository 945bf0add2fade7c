/*
 * Finds the first parent folder whose private subfolder can hold the bridge socket within a Unix
 * socket address, makes that subfolder, and reports whether it had to fall back past the first
 * parent and why.
 */
#include "bridge/host/BridgeSocketFolder.h"

#include <sys/un.h>
#include <unistd.h>

#include "core/PrivateFolder.h"

namespace nimbral {
namespace {

constexpr char kFolderPrefix[] = "nimbral-bridge-";
constexpr char kSocketName[] = "/socket";

bool MakeFolderIn(const std::string& parent, BridgeSocketPlace* place, std::string* reason) {
  // "<parent>/<prefix>XXXXXX/socket"
  const size_t socket_length =
      parent.size() + 1 + (sizeof kFolderPrefix - 1) + 6 + (sizeof kSocketName - 1);
  // ">=" leaves room for the terminating NUL: under "/tmp" the path is 4+1+15+6+7 = 33 bytes, and
  // where sun_path holds 108 bytes a parent of 79 characters or more is refused.
  if (socket_length >= sizeof(sockaddr_un::sun_path)) {
    *reason = "the socket's path would be " + std::to_string(socket_length) +
              " bytes, more than a Unix socket address holds (" +
              std::to_string(sizeof(sockaddr_un::sun_path) - 1) + ")";
    return false;
  }
  std::string folder;
  if (!MakePrivateFolder(parent, kFolderPrefix, &folder, reason)) return false;
  place->directory = folder;
  place->socket_path = folder + kSocketName;
  return true;
}

}  // namespace

bool MakeBridgeSocketFolder(const std::vector<std::string>& parents, BridgeSocketPlace* place) {
  *place = BridgeSocketPlace();
  std::string first_reason;
  for (size_t i = 0; i < parents.size(); ++i) {
    std::string reason;
    if (MakeFolderIn(parents[i], place, &reason)) {
      place->fallback = i > 0;
      place->reason = first_reason;
      return true;
    }
    // Only the first parent's failure is kept, for the caller to report.
    if (i == 0) first_reason = reason;
  }
  place->reason = first_reason.empty() ? "no folder to make it in" : first_reason;
  return false;
}

void RemoveBridgeSocketFolder(const BridgeSocketPlace& place) {
  // The socket goes first because rmdir fails on a folder that is not empty; empty paths are
  // skipped, so a default place removes nothing.
  if (!place.socket_path.empty()) unlink(place.socket_path.c_str());
  if (!place.directory.empty()) rmdir(place.directory.c_str());
}

}  // namespace nimbral
