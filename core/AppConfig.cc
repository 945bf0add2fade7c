#include "core/AppConfig.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/CommandLine.h"
#include "core/FilePath.h"
#include "core/NimbralSwitches.h"
#include "core/UserDirectories.h"
#include "core/XmlParser.h"

namespace nimbral {
namespace {

const char kDefaultName[] = "Nimbral";
const char kDefaultConfigFile[] = "config.xml";
const char kResourcesRelative[] = "../Resources";
const char kCacheDirName[] = ".cache";
const char kAppDataDirName[] = "nimbral";
const char kOsName[] = "linux";
const char kAppSourceSwitch[] = "appsrc";

// Replaces every "$name" and "%name%" in `text` by `value`. An occurrence at
// index 0 has no room for a prefix and is never a placeholder. The search
// resumes after an inserted value so that a value holding the placeholder
// itself cannot be expanded again.
std::string ExpandPlaceholder(std::string text, const std::string& name, const std::string& value) {
  if (value.empty()) return text;
  size_t position = text.find(name, 1);
  while (position != std::string::npos) {
    size_t length = 0;
    size_t after = position + name.size();
    if (text[position - 1] == '$') {
      length = name.size() + 1;
    } else if (text[position - 1] == '%' && after < text.size() && text[after] == '%') {
      length = name.size() + 2;
    }
    size_t next = position + 1;
    if (length > 0) {
      text.replace(position - 1, length, value);
      next = position - 1 + value.size();
    }
    position = next < text.size() ? text.find(name, next) : std::string::npos;
  }
  return text;
}

}  // namespace

// Applies the elements of a configuration file to an AppConfig.
class AppConfig::FileHandler : public XmlParser {
 public:
  FileHandler(std::istream* input, AppConfig* config) : XmlParser(input), config_(config) {}

 protected:
  void OnStartElement(const char*, const char* local_name, const char** attributes) override {
    if (std::strcmp(local_name, "config") == 0) {
      inside_config_ = true;
    } else if (!inside_config_) {
      return;
    } else if (std::strcmp(local_name, "app") == 0) {
      config_->ApplyApp(attributes);
    } else if (std::strcmp(local_name, "paths") == 0) {
      config_->ApplyPaths(attributes);
    }
  }

  void OnEndElement(const char*, const char* local_name) override {
    if (std::strcmp(local_name, "config") == 0) inside_config_ = false;
  }

 private:
  AppConfig* config_;
  bool inside_config_ = false;
};

AppConfig* AppConfig::GetInstance() {
  static AppConfig* instance = new AppConfig(ExecutableDir(), DefaultAppDataDir());
  return instance;
}

AppConfig::AppConfig(const std::string& exe_dir, const std::string& app_data_dir)
    : main_url_(NIMBRAL_DEFAULT_MAIN_URL),
      name_(kDefaultName),
      run_name_(kDefaultName),
      exe_dir_(exe_dir),
      resources_dir_(WeaklyCanonicalPath(JoinPath(exe_dir, kResourcesRelative))),
      app_data_dir_(app_data_dir) {
  data_path_ = app_data_dir_;
  ResolvePaths();
}

std::string AppConfig::DefaultAppDataDir() {
  return JoinPath(DataHomeDirectory(), kAppDataDirName);
}

std::string AppConfig::ResolveFilePath(const std::string& path) const {
  if (path.empty()) return JoinPath(exe_dir_, kDefaultConfigFile);
  if (path[0] != '/') return JoinPath(exe_dir_, path);
  return path;
}

std::string AppConfig::FileProblem(const std::string& file) {
  if (IsDirectory(file)) return std::strerror(EISDIR);
  errno = 0;
  std::ifstream input(file, std::ios::in | std::ios::binary);
  if (!input.is_open()) return errno ? std::strerror(errno) : "cannot be opened";
  XmlParser checker(&input);
  if (checker.Parse(false)) return std::string();
  return checker.error_text().empty() ? "cannot be read" : checker.error_text();
}

bool AppConfig::Load(const std::string& path) {
  std::string file = ResolveFilePath(path);
  NIMBRAL_TRACE(kTraceApp) << "AppConfig::Load " << file;
  std::ifstream input(file, std::ios::in | std::ios::binary);
  if (!input.is_open()) return false;
  FileHandler handler(&input, this);
  if (!handler.Parse(false)) return false;
  ResolvePaths();
  return true;
}

std::string AppConfig::GetResourcePath(const std::string& name) const {
  return JoinPath(resources_dir_, name);
}

std::string AppConfig::GetDataPath(const std::string& name) const {
  return JoinPath(data_path_, name);
}

std::string AppConfig::ExpandPathVariables(const std::string& text) const {
  std::string expanded = ExpandPlaceholder(text, "OSUSERDATA", app_data_dir_);
  return ExpandPlaceholder(expanded, "OSNAME", kOsName);
}

void AppConfig::ApplyApp(const char** attributes) {
  main_url_ = CommandLine::ForCurrentProcess().GetSwitchValue(kAppSourceSwitch);
  const char* src = XmlParser::GetAttribute(attributes, "", "src");
  if (main_url_.empty() && src) main_url_ = src;
  if (const char* name = XmlParser::GetAttribute(attributes, "", "name")) name_ = name;
  const char* run_name = XmlParser::GetAttribute(attributes, "", "runName");
  run_name_ = run_name ? run_name : name_;
  if (const char* appcast = XmlParser::GetAttribute(attributes, "", "appcast")) {
    appcast_url_ = ExpandPathVariables(appcast);
  }
  if (const char* id = XmlParser::GetAttribute(attributes, "", "validityId")) validity_id_ = id;
}

void AppConfig::ApplyPaths(const char** attributes) {
  if (const char* data = XmlParser::GetAttribute(attributes, "", "data")) {
    data_path_ = ExpandPathVariables(data);
  }
  if (const char* cache = XmlParser::GetAttribute(attributes, "", "cache")) {
    cache_path_ = ExpandPathVariables(cache);
    cache_path_is_derived_ = false;
  }
}

void AppConfig::ResolvePaths() {
  ResolveDirectory(&data_path_);
  if (data_path_.empty()) data_path_ = app_data_dir_;
  if (cache_path_is_derived_) cache_path_.clear();
  ResolveDirectory(&cache_path_);
  if (cache_path_.empty()) {
    cache_path_ = JoinPath(data_path_, kCacheDirName);
    cache_path_is_derived_ = true;
  }
}

void AppConfig::ResolveDirectory(std::string* path) {
  if (path->empty()) return;
  if (PathExists(*path)) {
    // Something that exists but is no directory cannot hold our files.
    *path = IsDirectory(*path) ? CanonicalPath(*path) : std::string();
  } else if (!CreateDirectories(*path)) {
    path->clear();
  }
}

}  // namespace nimbral
