#pragma once

// Helpers for tests that change process-wide state (command line, log
// routing); each restores what it changed. The environment and temporary
// folder helpers live in ScopedTempDir.h.

#include <fstream>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "tests/fakes/ScopedTempDir.h"

namespace nimbral {
namespace testing_support {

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

// Writes `content` to `path`, creating the file.
inline bool WriteTestFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

}  // namespace testing_support
}  // namespace nimbral
