#include <syslog.h>

#include "platform/SystemLog.h"

namespace nimbral {
namespace {

class SyslogSystemLog : public SystemLog {
 public:
  void WriteLine(const std::string& line) override { syslog(LOG_NOTICE, "%s", line.c_str()); }
};

}  // namespace

std::unique_ptr<SystemLog> CreateSystemLog() { return std::make_unique<SyslogSystemLog>(); }

}  // namespace nimbral
