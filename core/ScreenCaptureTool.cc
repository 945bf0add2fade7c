#include "core/ScreenCaptureTool.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "core/Log.h"
#include "core/NimbralSwitches.h"

extern char** environ;

namespace nimbral {

const char kCaptureCommandVariable[] = "NIMBRAL_CAPTURE_COMMAND";

namespace {

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
const size_t kPngSignatureLength = 8;

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

bool IsExecutableIn(const std::string& program, const std::string& search_path) {
  size_t start = 0;
  while (start <= search_path.size()) {
    size_t end = search_path.find(':', start);
    if (end == std::string::npos) end = search_path.size();
    std::string folder = search_path.substr(start, end - start);
    if (!folder.empty()) {
      std::string candidate = folder + "/" + program;
      struct stat info;
      if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          access(candidate.c_str(), X_OK) == 0) {
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

// A private folder for one capture, removed with everything in it.
class CaptureFolder {
 public:
  CaptureFolder() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && *runtime ? runtime : "/tmp";
    std::string pattern = base + "/nimbral-capture-XXXXXX";
    if (mkdtemp(&pattern[0])) path_ = pattern;  // mkdtemp creates it with mode 0700
  }
  ~CaptureFolder() {
    if (path_.empty()) return;
    if (DIR* dir = opendir(path_.c_str())) {
      while (struct dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) {
          unlink((path_ + "/" + entry->d_name).c_str());
        }
      }
      closedir(dir);
    }
    rmdir(path_.c_str());
  }
  CaptureFolder(const CaptureFolder&) = delete;
  CaptureFolder& operator=(const CaptureFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string file() const { return path_ + "/capture.png"; }

 private:
  std::string path_;
};

// Starts the tool and waits for it; its exit status, or -1 when it could not run.
int RunAndWait(std::vector<std::string> argv) {
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(&arg[0]);
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // The tool gets none of the host's sockets, locks or files.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
  pid_t pid = 0;
  int error = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    NIMBRAL_TRACE(kTraceApp) << "ScreenCapture: cannot run " << argv[0] << ": "
                             << std::strerror(error);
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file's bytes when it is a PNG of at most max_bytes.
bool ReadPng(const std::string& path, size_t max_bytes, std::string* png) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  std::string bytes;
  char buffer[65536];
  ssize_t count;
  bool too_large = false;
  while ((count = read(fd, buffer, sizeof buffer)) > 0) {
    if (bytes.size() + static_cast<size_t>(count) > max_bytes) {
      too_large = true;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(count));
  }
  close(fd);
  if (too_large || count < 0) {
    NIMBRAL_TRACE(kTraceApp) << "ScreenCapture: image unreadable or larger than " << max_bytes
                             << " bytes";
    return false;
  }
  if (bytes.size() < kPngSignatureLength ||
      bytes.compare(0, kPngSignatureLength, kPngSignature, kPngSignatureLength) != 0) {
    return false;
  }
  *png = std::move(bytes);
  return true;
}

}  // namespace

std::vector<std::string> FindCaptureCommand(const std::string& configured,
                                            const std::string& search_path) {
  std::vector<std::string> words = SplitWords(configured);
  if (!words.empty()) return words;
  const std::vector<std::vector<std::string>> candidates = {
      {"maim", "-s"}, {"scrot", "-s"}, {"gnome-screenshot", "-a", "-f"}};
  for (const auto& candidate : candidates) {
    if (IsExecutableIn(candidate[0], search_path)) return candidate;
  }
  return {};
}

bool RunCaptureTool(const std::vector<std::string>& command, std::string* png, size_t max_bytes) {
  png->clear();
  if (command.empty()) {
    NIMBRAL_TRACE(kTraceApp) << "ScreenCapture: no screenshot tool installed";
    return false;
  }
  CaptureFolder folder;
  if (!folder.ok()) return false;
  std::vector<std::string> argv = command;
  argv.push_back(folder.file());
  int status = RunAndWait(argv);
  NIMBRAL_TRACE(kTraceApp) << "ScreenCapture: " << command[0] << " exited with " << status;
  return status == 0 && ReadPng(folder.file(), max_bytes, png);
}

}  // namespace nimbral
