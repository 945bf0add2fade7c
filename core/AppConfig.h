#pragma once

#include <string>

namespace nimbral {

// Process-wide configuration: start URL, names, update feed, validity
// identifier, data and cache directories. Filled from built-in defaults and
// then once from config.xml at start-up; read-only afterwards.
class AppConfig {
 public:
  // The process-wide instance, created on first call with the executable's
  // folder and the user's data folder.
  static AppConfig* GetInstance();

  // An independent configuration over the given folders (defaults filled and
  // directories resolved), for tools and tests.
  AppConfig(const std::string& exe_dir, const std::string& app_data_dir);
  AppConfig(const AppConfig&) = delete;
  AppConfig& operator=(const AppConfig&) = delete;

  // Reads a configuration file; an empty path means "config.xml" and a
  // relative path is taken from the executable's folder. True when the file
  // was opened and parsed without error.
  bool Load(const std::string& path);

  // The file Load reads for `path`.
  std::string ResolveFilePath(const std::string& path) const;

  // Why `file` cannot serve as a configuration file ("No such file or
  // directory", "Is a directory", expat's reason with line and column), or
  // the empty string when it opens and is well-formed XML. Reads the file
  // only; nothing is applied.
  static std::string FileProblem(const std::string& file);

  const std::string& main_url() const { return main_url_; }
  const std::string& name() const { return name_; }
  const std::string& run_name() const { return run_name_; }
  const std::string& appcast_url() const { return appcast_url_; }
  const std::string& validity_id() const { return validity_id_; }
  const std::string& data_path() const { return data_path_; }
  const std::string& cache_path() const { return cache_path_; }

  const std::string& exe_dir() const { return exe_dir_; }
  const std::string& resources_dir() const { return resources_dir_; }
  const std::string& app_data_dir() const { return app_data_dir_; }

  std::string GetResourcePath(const std::string& name) const;
  std::string GetDataPath(const std::string& name) const;

  // Replaces the placeholders OSUSERDATA (the user's data folder) and OSNAME
  // ("linux"), written "$NAME" or "%NAME%"; everything else stays as written.
  std::string ExpandPathVariables(const std::string& text) const;

  // The user's data folder: $XDG_DATA_HOME (default ~/.local/share) + "/nimbral".
  static std::string DefaultAppDataDir();

 private:
  class FileHandler;

  void ApplyApp(const char** attributes);
  void ApplyPaths(const char** attributes);
  void ResolvePaths();
  // Canonicalises an existing directory, creates a missing one, and clears
  // `path` when neither works.
  static void ResolveDirectory(std::string* path);

  std::string main_url_;
  std::string name_;
  std::string run_name_;
  std::string appcast_url_;
  std::string validity_id_;
  std::string data_path_;
  std::string cache_path_;
  // True while cache_path_ is derived from data_path_ rather than configured,
  // so that it follows a data directory set later.
  bool cache_path_is_derived_ = true;

  std::string exe_dir_;
  std::string resources_dir_;
  std::string app_data_dir_;
};

}  // namespace nimbral
