#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace testing {

// Turns the given trace keys on and collects the messages of every log line
// (the text after "] ", without the line feed) until destroyed.
class TraceCapture {
 public:
  explicit TraceCapture(const char* keys) {
    setenv(kTraceKeysVariable, keys, 1);
    ResetTraceKeysForTesting();
    SetLogSinkForTesting([this](int, const std::string& line) {
      size_t start = line.find("] ");
      std::string message = start == std::string::npos ? line : line.substr(start + 2);
      if (!message.empty() && message.back() == '\n') message.pop_back();
      messages_.push_back(message);
    });
    InitLogging(LogDestination::kSystemLog);
    IsTraceKeyEnabled(kTraceApp);  // writes the flags line now, so it is not collected below
    messages_.clear();
  }
  ~TraceCapture() {
    SetLogSinkForTesting({});
    InitLogging(LogDestination::kNone);
    unsetenv(kTraceKeysVariable);
    ResetTraceKeysForTesting();
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  const std::vector<std::string>& messages() const { return messages_; }
  void Clear() { messages_.clear(); }
  bool AnyContains(const std::string& text) const {
    for (const std::string& message : messages_) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> messages_;
};

}  // namespace testing
}  // namespace nimbral
