#pragma once

#include <cstddef>
#include <string>

#include "engine/Browser.h"

namespace nimbral {

// Runs the test script named by switch `qa` in the first main page that
// loads, once per process. The file is read with a size limit; an empty or
// unreadable file is skipped.
class TestScriptInjector {
 public:
  static constexpr size_t kMaxScriptBytes = 4 * 1024 * 1024;

  // Injects into `frame` unless a page already had its turn. False when
  // nothing was injected.
  bool InjectOnce(Frame& frame);
  // Reads `path` whole when it is a regular file of at most the limit.
  static bool ReadScript(const std::string& path, std::string* script);

 private:
  bool done_ = false;
};

}  // namespace nimbral
