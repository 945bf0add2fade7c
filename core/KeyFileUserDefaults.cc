#include "core/KeyFileUserDefaults.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/UserDirectories.h"

namespace nimbral {
namespace {

const char kGroup[] = "[Defaults]";

bool IsValidKey(const std::string& key) {
  if (key.empty()) return false;
  for (char c : key) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string EscapeValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == ' ' && i == 0) {
      out += "\\s";  // a leading space would be trimmed when read
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool IsGroupLine(const std::string& line) { return !line.empty() && line[0] == '['; }

// The key of a "key=value" line (spaces around "=" allowed), or empty.
std::string KeyOf(const std::string& line, std::string* value) {
  if (line.empty() || line[0] == '#' || IsGroupLine(line)) return std::string();
  size_t eq = line.find('=');
  if (eq == std::string::npos) return std::string();
  size_t key_end = line.find_last_not_of(' ', eq == 0 ? 0 : eq - 1);
  std::string key = eq == 0 || key_end == std::string::npos ? "" : line.substr(0, key_end + 1);
  size_t value_start = line.find_first_not_of(' ', eq + 1);
  if (value) *value = value_start == std::string::npos ? "" : line.substr(value_start);
  return key;
}

}  // namespace

std::string UnescapeKeyFileValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char c = value[++i];
    switch (c) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        out += c;
    }
  }
  return out;
}

KeyFileUserDefaults::KeyFileUserDefaults(std::string path) : path_(std::move(path)) {}

std::string KeyFileUserDefaults::DefaultPath() {
  return ConfigHomeDirectory() + "/nimbral/defaults.conf";
}

bool KeyFileUserDefaults::Lookup(const std::string& key, std::string* value) const {
  bool in_group = false;
  bool found = false;
  for (const std::string& line : ReadLines(path_)) {
    if (IsGroupLine(line)) {
      in_group = line == kGroup;
      continue;
    }
    std::string raw;
    if (in_group && KeyOf(line, &raw) == key) {
      *value = UnescapeKeyFileValue(raw);
      found = true;  // a later duplicate wins
    }
  }
  return found;
}

bool KeyFileUserDefaults::Write(const std::string& key, const std::string& value, bool remove) {
  if (!IsValidKey(key)) return false;
  std::vector<std::string> lines = ReadLines(path_);
  std::vector<std::string> out;
  const std::string new_line = key + "=" + EscapeValue(value);
  bool in_group = false;
  bool saw_group = false;
  bool written = remove;
  for (const std::string& line : lines) {
    if (IsGroupLine(line)) {
      if (in_group && !written) {
        out.push_back(new_line);
        written = true;
      }
      in_group = line == kGroup;
      saw_group = saw_group || in_group;
    } else if (in_group && KeyOf(line, nullptr) == key) {
      if (!written) out.push_back(new_line);
      written = true;
      continue;
    }
    out.push_back(line);
  }
  if (!written) {
    if (!saw_group) out.push_back(kGroup);
    out.push_back(new_line);
  }

  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
  const std::string temp = path_ + ".tmp" + std::to_string(getpid());
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    for (const std::string& line : out) file << line << '\n';
    file.flush();
    if (!file) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path_.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool KeyFileUserDefaults::GetBool(const std::string& key) {
  std::string value;
  return Lookup(key, &value) && (value == "true" || value == "1");
}

bool KeyFileUserDefaults::SetBool(const std::string& key, bool value) {
  return Write(key, value ? "true" : "false", false);
}

std::string KeyFileUserDefaults::GetString(const std::string& key) {
  std::string value;
  return Lookup(key, &value) ? value : std::string();
}

bool KeyFileUserDefaults::SetString(const std::string& key, const std::string& value) {
  return Write(key, value, false);
}

bool KeyFileUserDefaults::Remove(const std::string& key) { return Write(key, std::string(), true); }

}  // namespace nimbral
