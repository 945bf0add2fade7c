#pragma once

#include <map>
#include <string>
#include <vector>

namespace nimbral {

// The process command line: switches ("--name=value" or "-name=value") and
// positional arguments. An argument that is exactly "--" ends switch parsing.
// Every argument is trimmed of surrounding white space first.
class CommandLine {
 public:
  CommandLine() = default;
  CommandLine(int argc, const char* const* argv);
  explicit CommandLine(const std::vector<std::string>& argv);

  // The process-wide instance; Init replaces its contents (start-up only).
  static void Init(int argc, const char* const* argv);
  static CommandLine& ForCurrentProcess();

  bool HasSwitch(const std::string& name) const;
  // The switch's value, or the empty string when absent or given without value.
  std::string GetSwitchValue(const std::string& name) const;
  const std::vector<std::string>& GetArgs() const { return args_; }
  const std::string& GetProgram() const { return program_; }

 private:
  void Parse(const std::vector<std::string>& argv);

  std::string program_;
  std::map<std::string, std::string> switches_;
  std::vector<std::string> args_;
};

}  // namespace nimbral
