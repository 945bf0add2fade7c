#include "core/WindowStateFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace nimbral {
namespace {

const char kSection[] = "[main-window]";
constexpr double kMaxCoordinate = 100000;

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<double> Number(const std::map<std::string, std::string>& values,
                             const std::string& key, double low, double high) {
  auto found = values.find(key);
  if (found == values.end() || found->second.empty()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(found->second.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value) || value < low || value > high) return std::nullopt;
  return value;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) {
    return false;
  }
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::optional<SavedWindowState> ParseWindowState(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line;
  bool in_section = false;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      in_section = line == kSection;
      continue;
    }
    size_t equals = line.find('=');
    if (!in_section || equals == std::string::npos) continue;
    values[Trim(line.substr(0, equals))] = Trim(line.substr(equals + 1));
  }
  std::optional<double> x = Number(values, "x", -kMaxCoordinate, kMaxCoordinate);
  std::optional<double> y = Number(values, "y", -kMaxCoordinate, kMaxCoordinate);
  std::optional<double> width = Number(values, "width", 1, kMaxCoordinate);
  std::optional<double> height = Number(values, "height", 1, kMaxCoordinate);
  if (!x || !y || !width || !height) return std::nullopt;
  SavedWindowState state;
  state.x = *x;
  state.y = *y;
  state.width = *width;
  state.height = *height;
  state.maximized = values["maximized"] == "true";
  return state;
}

std::string FormatWindowState(const SavedWindowState& state) {
  char text[256];
  std::snprintf(text, sizeof text, "%s\nx=%.0f\ny=%.0f\nwidth=%.0f\nheight=%.0f\nmaximized=%s\n",
                kSection, state.x, state.y, state.width, state.height,
                state.maximized ? "true" : "false");
  return text;
}

std::optional<SavedWindowState> ReadWindowStateFile(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return ParseWindowState(text.str());
}

bool WriteWindowStateFile(const std::string& path, const SavedWindowState& state) {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && !MakeFolders(path.substr(0, slash))) return false;
  std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::trunc);
    if (!file) return false;
    file << FormatWindowState(state);
    if (!file.flush()) return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace nimbral
