#include "core/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace nimbral {

bool MakePrivateFolder(const std::string& parent, const std::string& prefix, std::string* folder,
                       std::string* reason) {
  if (parent.empty() || parent[0] != '/') {
    *reason = "not an absolute path";
    return false;
  }
  std::string path = parent + "/" + prefix + "XXXXXX";
  if (!mkdtemp(&path[0])) {  // a new folder, mode 0700
    *reason = parent + ": " + std::strerror(errno);
    return false;
  }
  struct stat info = {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 0777) != 0700) {
    *reason = path + " is not private to this user";
    rmdir(path.c_str());
    return false;
  }
  *folder = path;
  return true;
}

}  // namespace nimbral
