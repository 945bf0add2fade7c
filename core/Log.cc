#include "core/Log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/CommandLine.h"

namespace nimbral {
namespace {

struct LogState {
  std::mutex mutex;
  LogDestination destination = LogDestination::kNone;
  int min_level = kLogInfo;
  LogSink sink;
};

LogState& State() {
  static LogState* state = new LogState();
  return *state;
}

const char* SeverityName(int severity) {
  switch (severity) {
    case kLogInfo:
      return "INFO";
    case kLogWarning:
      return "WARNING";
    case kLogError:
      return "ERROR";
    case kLogErrorReport:
      return "ERROR_REPORT";
    case kLogFatal:
      return "FATAL";
  }
  return "UNKNOWN";
}

const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

void Route(int severity, const std::string& line) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  bool reaches = state.destination != LogDestination::kNone || severity >= kLogError;
  if (!reaches) return;
  if (state.sink) {
    state.sink(severity, line);
  } else if (state.destination == LogDestination::kSystemLog) {
    syslog(LOG_INFO, "%s", line.c_str());
  } else {
    fputs(line.c_str(), stderr);
    fflush(stderr);
  }
}

// True when a Unix socket of either kind at `path` takes a connection.
bool SocketAccepts(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  path.copy(address.sun_path, path.size());
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    if (connected) return true;
  }
  return false;
}

}  // namespace

const char kSystemLogSocketPath[] = "/dev/log";

LogDestination LoggingDestinationFor(const std::string& socket_path) {
  return SocketAccepts(socket_path) ? LogDestination::kSystemLog : LogDestination::kStandardError;
}

void InitLogging(LogDestination destination) {
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  int min_level = kLogInfo;
  if (command_line.HasSwitch("v")) {
    min_level = -std::atoi(command_line.GetSwitchValue("v").c_str());
  }
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.destination = destination;
  state.min_level = min_level;
  if (destination == LogDestination::kSystemLog) openlog("nimbral", LOG_PID, LOG_USER);
}

int GetMinLogLevel() { return State().min_level; }

void SetMinLogLevel(int level) { State().min_level = level; }

std::string FormatLogLine(int severity, const char* file, int line, const std::string& message) {
  std::string name =
      severity < 0 ? "VERBOSE" + std::to_string(-severity) : std::string(SeverityName(severity));
  return "[" + name + ":" + BaseName(file) + "(" + std::to_string(line) + ")] " + message;
}

void SetLogSinkForTesting(LogSink sink) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.sink = std::move(sink);
}

LogMessage::LogMessage(const char* file, int line, int severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::~LogMessage() {
  Route(severity_, FormatLogLine(severity_, file_, line_, stream_.str()) + "\n");
}

}  // namespace nimbral
