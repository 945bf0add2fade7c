#pragma once

#include <string>
#include <vector>

namespace nimbral {
namespace testing {

struct ProcessResult {
  bool started = false;
  int exit_code = -1;
  std::string output;  // standard output
};

// Runs a program (looked up in PATH) with fixed arguments - no shell - feeds it
// `input` on standard input and collects its standard output.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input);

std::string ToHex(const std::string& bytes);
std::string FromHex(const std::string& hex);

}  // namespace testing
}  // namespace nimbral
