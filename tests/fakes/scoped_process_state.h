#pragma once

// Helpers for tests that change process-wide state (environment, command
// line, working directory, log routing); each restores what it changed.

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "core/Log.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace testing_support {

// Sets (or with nullptr unsets) an environment variable for one scope.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    had_value_ = old != nullptr;
    if (old) old_value_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironmentVariable() {
    if (had_value_) {
      setenv(name_.c_str(), old_value_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  bool had_value_ = false;
  std::string old_value_;
};

// Replaces the process command line with "test" followed by `switches`.
class ScopedCommandLine {
 public:
  explicit ScopedCommandLine(const std::vector<std::string>& switches)
      : saved_(CommandLine::ForCurrentProcess()) {
    std::vector<const char*> argv = {"test"};
    for (const std::string& s : switches) argv.push_back(s.c_str());
    CommandLine::Init(static_cast<int>(argv.size()), argv.data());
  }
  ~ScopedCommandLine() { CommandLine::ForCurrentProcess() = saved_; }
  ScopedCommandLine(const ScopedCommandLine&) = delete;
  ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;

 private:
  CommandLine saved_;
};

// Routes every log line into `lines` (as with switch "logging") and forgets
// computed trace keys; restores the default routing afterwards.
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(LogDestination destination = LogDestination::kSystemLog) {
    ResetTraceKeysForTesting();
    InitLogging(destination);
    SetLogSinkForTesting([this](int, const std::string& line) { lines_.push_back(line); });
  }
  ~ScopedLogCapture() {
    SetLogSinkForTesting(LogSink());
    InitLogging(LogDestination::kNone);
    ResetTraceKeysForTesting();
  }
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// A fresh directory under the system's temporary folder, removed with its
// contents at the end of the scope.
class ScopedTempDir {
 public:
  ScopedTempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/nimbral-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) {
      char resolved[PATH_MAX];
      path_ = realpath(buffer.data(), resolved) ? resolved : buffer.data();
    }
  }
  ~ScopedTempDir() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes `content` to `path`, creating the file.
inline bool WriteTestFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

}  // namespace testing_support
}  // namespace nimbral
