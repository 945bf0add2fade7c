#pragma once

#include <string>
#include <vector>

#include "platform/SystemLog.h"

namespace nimbral {

// Keeps the lines written to the system log.
class FakeSystemLog : public SystemLog {
 public:
  void WriteLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

}  // namespace nimbral
