#include "core/RuntimeDirectory.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/PrivateFolder.h"

namespace nimbral {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A path as a D-Bus address value: bytes outside the always-allowed set are
// written as %XX.
std::string EscapeForBusAddress(const std::string& path) {
  std::string escaped;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*') {
      escaped += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02x", c);
      escaped += hex;
    }
  }
  return escaped;
}

}  // namespace

RuntimeDirectoryChange ShortenRuntimeDirectory() {
  RuntimeDirectoryChange change;
  change.from = Environment("XDG_RUNTIME_DIR");
  if (change.from.size() <= kLongestRuntimeDirectory) return change;
  std::string parent = Environment("TMPDIR");
  if (parent.empty() || parent.size() > kLongestRuntimeDirectory / 2) parent = "/tmp";
  if (!MakePrivateFolder(parent, "nimbral-run-", &change.to, &change.reason)) return change;
  // The session bus of the given directory stays the session bus.
  const std::string bus = change.from + "/bus";
  struct stat info = {};
  if (Environment("DBUS_SESSION_BUS_ADDRESS").empty() && stat(bus.c_str(), &info) == 0 &&
      S_ISSOCK(info.st_mode)) {
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + EscapeForBusAddress(bus)).c_str(), 1);
  }
  setenv("XDG_RUNTIME_DIR", change.to.c_str(), 1);
  change.changed = true;
  change.reason = "its path has " + std::to_string(change.from.size()) +
                  " characters, too many for the sockets it has to hold";
  return change;
}

}  // namespace nimbral
