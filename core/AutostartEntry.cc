#include "core/AutostartEntry.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/CommandLine.h"
#include "core/FilePath.h"
#include "core/KeyFileUserDefaults.h"
#include "core/UserDirectories.h"

namespace nimbral {

const char kDesktopId[] = "org.nimbral.Nimbral";

namespace {

std::string& ExecutableOverride() {
  static auto* path = new std::string();
  return *path;
}

std::string RunningExecutable() {
  if (!ExecutableOverride().empty()) return ExecutableOverride();
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

std::vector<std::string> SystemConfigDirs() {
  const char* value = getenv("XDG_CONFIG_DIRS");
  std::string dirs = value && *value ? value : "/etc/xdg";
  std::vector<std::string> result;
  std::stringstream stream(dirs);
  std::string dir;
  while (std::getline(stream, dir, ':')) {
    if (!dir.empty() && dir[0] == '/') result.push_back(dir);
  }
  return result;
}

// A string value as a desktop entry stores it: backslash, line breaks and
// tabs escaped.
std::string EscapeStringValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The keys of the [Desktop Entry] group; false when the file has no such
// group or a line of it is malformed.
bool ReadDesktopEntry(const std::string& path, std::string* exec, bool* hidden) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  bool in_group = false;
  bool seen_group = false;
  *hidden = false;
  exec->clear();
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_group = line == "[Desktop Entry]";
      seen_group = seen_group || in_group;
      continue;
    }
    if (!in_group) continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    std::string key = line.substr(0, line.find_last_not_of(' ', equals - 1) + 1);
    std::string value = line.substr(line.find_first_not_of(' ', equals + 1) == std::string::npos
                                        ? line.size()
                                        : line.find_first_not_of(' ', equals + 1));
    if (key == "Exec") *exec = value;
    if (key == "Hidden") *hidden = value == "true";
  }
  return seen_group;
}

}  // namespace

AutostartEntry::AutostartEntry(std::string config_home, std::vector<std::string> system_dirs,
                               std::string desktop_id, std::string name, std::string executable,
                               std::vector<std::string> arguments)
    : config_home_(std::move(config_home)),
      system_dirs_(std::move(system_dirs)),
      desktop_id_(std::move(desktop_id)),
      name_(std::move(name)),
      executable_(std::move(executable)),
      arguments_(std::move(arguments)) {}

AutostartEntry AutostartEntry::ForCurrentProcess(const std::string& name) {
  return AutostartEntry(ConfigHomeDirectory(), SystemConfigDirs(), kDesktopId, name,
                        RunningExecutable(), SelectingSwitches());
}

std::vector<std::string> AutostartEntry::SelectingSwitches() {
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  std::vector<std::string> switches;
  for (const char* name : {"appsrc", "config"}) {
    std::string value = command_line.GetSwitchValue(name);
    if (!value.empty()) switches.push_back(std::string("--") + name + "=" + value);
  }
  return switches;
}

void AutostartEntry::SetExecutableForTesting(const std::string& path) {
  ExecutableOverride() = path;
}

std::string AutostartEntry::path() const {
  return config_home_ + "/autostart/" + desktop_id_ + ".desktop";
}

std::string AutostartEntry::QuoteExecArgument(const std::string& path) {
  if (path.find('\n') != std::string::npos || path.find('\r') != std::string::npos) return "";
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return EscapeStringValue(quoted);
}

bool AutostartEntry::FirstExecArgument(const std::string& exec_value, std::string* argument) {
  std::string text = UnescapeKeyFileValue(exec_value);
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  std::string out;
  if (text[i] == '"') {
    for (++i; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
      out += text[i];
      if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    if (i >= text.size()) return false;  // no closing quote
  } else {
    for (; i < text.size() && text[i] != ' '; ++i) {
      out += text[i];
      if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
  }
  *argument = out;
  return true;
}

bool AutostartEntry::IsEnabled() const {
  std::string exec;
  bool hidden = false;
  if (!ReadDesktopEntry(path(), &exec, &hidden) || hidden) return false;
  std::string first;
  return FirstExecArgument(exec, &first) && !executable_.empty() && first == executable_;
}

bool AutostartEntry::SystemEntryExists() const {
  for (const std::string& dir : system_dirs_) {
    if (PathExists(dir + "/autostart/" + desktop_id_ + ".desktop")) return true;
  }
  return false;
}

bool AutostartEntry::WriteAtomically(const std::string& text) const {
  std::string dir = config_home_ + "/autostart";
  if (!CreateDirectories(dir)) return false;
  std::string temp = dir + "/." + desktop_id_ + ".desktop.XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) return false;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  written = fchmod(fd, 0644) == 0 && written;
  written = fsync(fd) == 0 && written;
  written = close(fd) == 0 && written;
  if (!written || rename(temp.c_str(), path().c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

bool AutostartEntry::SetEnabled(bool enabled) const {
  std::string header = "[Desktop Entry]\nType=Application\nName=" + EscapeStringValue(name_) + "\n";
  if (!enabled) {
    if (SystemEntryExists()) return WriteAtomically(header + "Hidden=true\n");
    return unlink(path().c_str()) == 0 || errno == ENOENT;
  }
  // Each argument is quoted on its own: the entry's command is split by the
  // desktop, never handed to a shell.
  std::string exec = QuoteExecArgument(executable_);
  if (executable_.empty() || exec.empty()) return false;
  for (const std::string& argument : arguments_) {
    std::string quoted = QuoteExecArgument(argument);
    if (quoted.empty()) return false;
    exec += " " + quoted;
  }
  return WriteAtomically(header + "Exec=" + exec + "\n");
}

}  // namespace nimbral
