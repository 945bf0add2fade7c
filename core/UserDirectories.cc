#include "core/UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace nimbral {
namespace {

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string AbsoluteEnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  if (value && value[0] == '/') return StripTrailingSlashes(value);
  return fallback;
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes the text between the double quotes that open `value`, undoing
// backslash escapes. Empty when the quotes are missing.
std::string UnquoteValue(const std::string& value) {
  if (value.empty() || value[0] != '"') return std::string();
  std::string out;
  for (size_t i = 1; i < value.size(); ++i) {
    char c = value[i];
    if (c == '"') return out;
    if (c == '\\' && i + 1 < value.size()) c = value[++i];
    out += c;
  }
  return std::string();  // no closing quote
}

}  // namespace

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return StripTrailingSlashes(home);
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_dir) {
    return StripTrailingSlashes(found->pw_dir);
  }
  return "/";
}

std::string ConfigHomeDirectory() {
  return AbsoluteEnvOr("XDG_CONFIG_HOME", HomeDirectory() + "/.config");
}

std::string DataHomeDirectory() {
  return AbsoluteEnvOr("XDG_DATA_HOME", HomeDirectory() + "/.local/share");
}

std::string ParseUserDirsValue(const std::string& file_text, const std::string& key,
                               const std::string& home) {
  std::istringstream lines(file_text);
  std::string line;
  std::string result;
  const std::string prefix = key + "=";
  while (std::getline(lines, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
    std::string value = UnquoteValue(line.substr(start + prefix.size()));
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      result = StripTrailingSlashes(home + value.substr(5));
    } else if (!value.empty() && value[0] == '/') {
      result = StripTrailingSlashes(value);
    } else {
      result.clear();
    }
    // A later line for the same key wins, as when the file is sourced by a shell.
  }
  return result;
}

std::string DocumentsDirectory() {
  const std::string home = HomeDirectory();
  std::string text = ReadSmallFile(ConfigHomeDirectory() + "/user-dirs.dirs");
  std::string documents = ParseUserDirsValue(text, "XDG_DOCUMENTS_DIR", home);
  if (!documents.empty()) return documents;
  return home + "/Documents";
}

}  // namespace nimbral
