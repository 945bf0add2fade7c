#pragma once

#include <memory>
#include <string>

namespace nimbral {

// The desktop's system log (syslog on Linux). Safe to use from any thread and
// before the diagnostic log is set up.
class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void WriteLine(const std::string& line) = 0;
};

// The system log of this platform. Defined by the platform implementation,
// so only the executable links it.
std::unique_ptr<SystemLog> CreateSystemLog();

}  // namespace nimbral
