#pragma once

#include <functional>
#include <sstream>
#include <string>

namespace nimbral {

// Severities; verbose levels are negative.
enum LogSeverity : int {
  kLogInfo = 0,
  kLogWarning = 1,
  kLogError = 2,
  kLogErrorReport = 3,
  kLogFatal = 4,
};

enum class LogDestination {
  kNone,           // only ERROR and above reach standard error
  kSystemLog,      // every line goes to syslog, nothing else
  kStandardError,  // every line goes to standard error (syslog asked for but not there)
};

// Where switch `logging` sends the lines: the system log when its socket
// accepts a connection, else standard error, so that nothing is lost.
LogDestination LoggingDestinationFor(const std::string& socket_path);

// The system log's socket.
extern const char kSystemLogSocketPath[];

// Sets the destination and reads the switches "v" (minimum level becomes -v).
void InitLogging(LogDestination destination);

int GetMinLogLevel();
void SetMinLogLevel(int level);

// "[SEVERITY:file.cc(12)] message" without the line feed.
std::string FormatLogLine(int severity, const char* file, int line, const std::string& message);

// Receives every line that reaches a destination (line with its final "\n").
// Tests use it to observe output; an empty function restores normal routing.
using LogSink = std::function<void(int severity, const std::string& line)>;
void SetLogSinkForTesting(LogSink sink);

// One log statement: collects the message and writes it when destroyed.
class LogMessage {
 public:
  LogMessage(const char* file, int line, int severity);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  std::ostream& stream() { return stream_; }

 private:
  const char* file_;
  int line_;
  int severity_;
  std::ostringstream stream_;
};

}  // namespace nimbral

#define NIMBRAL_LOG(severity)                                   \
  if (static_cast<int>(severity) < nimbral::GetMinLogLevel()) { \
  } else                                                        \
    nimbral::LogMessage(__FILE__, __LINE__, severity).stream()
