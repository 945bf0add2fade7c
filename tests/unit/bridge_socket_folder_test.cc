#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/host/BridgeSocketFolder.h"
#include "core/RuntimeDirectory.h"
#include "tests/fakes/ScopedTempDir.h"

namespace nimbral {
namespace {

// A folder whose path is `length` characters long, made under `base`.
std::string LongFolder(const std::string& base, size_t length) {
  std::string path = base + "/";
  path += std::string(length - path.size(), 'r');
  mkdir(path.c_str(), 0700);
  return path;
}

TEST(BridgeSocketFolderTest, TheFirstParentThatHoldsASocketPathWins) {
  ScopedTempDir temp;
  ASSERT_FALSE(temp.path().empty());
  const std::string short_parent = temp.path() + "/s";
  mkdir(short_parent.c_str(), 0700);
  const std::string fits = LongFolder(temp.path(), 60);
  const std::string too_long = LongFolder(temp.path(), 90);
  struct Case {
    const char* what;
    std::vector<std::string> parents;
    std::string chosen;  // empty: none
    bool fallback;
    const char* reason;  // a part of the reason, when one is given
  } cases[] = {
      {"runtime directory", {short_parent, "/tmp"}, short_parent, false, ""},
      {"runtime directory of 60 characters", {fits, short_parent}, fits, false, ""},
      {"runtime directory of 90 characters",
       {too_long, short_parent},
       short_parent,
       true,
       "more than a Unix socket address holds"},
      {"runtime directory missing",
       {temp.path() + "/gone", short_parent},
       short_parent,
       true,
       "No such file or directory"},
      {"relative path", {"relative", short_parent}, short_parent, true, "not an absolute path"},
      {"nothing serves", {too_long, temp.path() + "/gone"}, "", false, "bytes"},
      {"no parents", {}, "", false, "no folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BridgeSocketPlace place;
    const bool made = MakeBridgeSocketFolder(c.parents, &place);
    EXPECT_EQ(!c.chosen.empty(), made);
    EXPECT_NE(std::string::npos, place.reason.find(c.reason)) << place.reason;
    if (!made) continue;
    EXPECT_EQ(c.fallback, place.fallback);
    EXPECT_EQ(0u, place.directory.rfind(c.chosen + "/nimbral-bridge-", 0)) << place.directory;
    EXPECT_EQ(place.directory + "/socket", place.socket_path);
    EXPECT_LT(place.socket_path.size(), sizeof(sockaddr_un::sun_path));
    struct stat info = {};
    ASSERT_EQ(0, lstat(place.directory.c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    EXPECT_EQ(geteuid(), info.st_uid);

    // A socket can be bound there, and everything goes again.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, place.socket_path.c_str());
    EXPECT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    close(fd);
    RemoveBridgeSocketFolder(place);
    EXPECT_NE(0, access(place.directory.c_str(), F_OK));
  }
}

// Sets or clears environment variables for the scope.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (const auto& entry : saved_) {
      if (entry.second.first) {
        setenv(entry.first.c_str(), entry.second.second.c_str(), 1);
      } else {
        unsetenv(entry.first.c_str());
      }
    }
  }
  void Set(const char* name, const std::string& value) {
    Save(name);
    setenv(name, value.c_str(), 1);
  }
  void Clear(const char* name) {
    Save(name);
    unsetenv(name);
  }

 private:
  void Save(const char* name) {
    for (const auto& entry : saved_) {
      if (entry.first == name) return;
    }
    const char* value = std::getenv(name);
    saved_.push_back({name, {value != nullptr, value ? value : ""}});
  }
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};

// A runtime directory too long for sockets is replaced by a short private
// folder; its session bus stays reachable; a short one is left alone.
TEST(RuntimeDirectoryTest, ALongRuntimeDirectoryIsReplacedByAShortPrivateOne) {
  ScopedTempDir temp;
  ASSERT_FALSE(temp.path().empty());
  struct Case {
    const char* what;
    size_t length;
    bool with_bus;
    const char* bus_address;  // set beforehand; nullptr: unset
    bool changed;
    bool bus_set_to_old;
  } cases[] = {
      {"short", 40, true, nullptr, false, false},
      {"just short enough", kLongestRuntimeDirectory, false, nullptr, false, false},
      {"long, with a bus", 90, true, nullptr, true, true},
      {"long, no bus", 91, false, nullptr, true, false},
      {"long, bus address given", 92, true, "unix:path=/elsewhere", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment environment;
    const std::string runtime = LongFolder(temp.path(), c.length);
    environment.Set("XDG_RUNTIME_DIR", runtime);
    environment.Set("TMPDIR", temp.path());
    if (c.bus_address) {
      environment.Set("DBUS_SESSION_BUS_ADDRESS", c.bus_address);
    } else {
      environment.Clear("DBUS_SESSION_BUS_ADDRESS");
    }
    const std::string bus = runtime + "/bus";
    int fd = -1;
    if (c.with_bus) {
      fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, bus.c_str());
      ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    }

    const RuntimeDirectoryChange change = ShortenRuntimeDirectory();
    EXPECT_EQ(c.changed, change.changed) << change.reason;
    const std::string now = std::getenv("XDG_RUNTIME_DIR");
    if (c.changed) {
      EXPECT_EQ(change.to, now);
      EXPECT_EQ(0u, now.rfind(temp.path() + "/nimbral-run-", 0)) << now;
      EXPECT_LE(now.size(), kLongestRuntimeDirectory);
      struct stat info = {};
      ASSERT_EQ(0, lstat(now.c_str(), &info));
      EXPECT_EQ(0700u, info.st_mode & 0777);
      EXPECT_EQ(geteuid(), info.st_uid);
    } else {
      EXPECT_EQ(runtime, now);
    }
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (c.bus_set_to_old) {
      ASSERT_NE(nullptr, address);
      EXPECT_EQ("unix:path=" + bus, std::string(address));
    } else if (c.bus_address) {
      EXPECT_EQ(std::string(c.bus_address), std::string(address ? address : ""));
    } else {
      EXPECT_EQ(nullptr, address);
    }
    if (fd >= 0) close(fd);
  }
}

}  // namespace
}  // namespace nimbral
