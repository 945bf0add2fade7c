#pragma once

#include <string>
#include <vector>

namespace nimbral {

class AppConfig;

// Which configuration file the host reads at start-up, and why any other
// was passed over.
struct ConfigFileChoice {
  // The file to hand to AppConfig::Load; it may be missing (the packaged
  // file of a bare build), which leaves the built-in defaults.
  std::string file;
  // One sentence per file that was named or present but cannot be used,
  // naming the file, the reason and what is read instead.
  std::vector<std::string> problems;
};

// The user's own settings: $XDG_CONFIG_HOME/nimbral/config.xml.
std::string UserConfigFile();

// The first usable file of: the one named by switch `config` (relative to the
// executable's folder, as Load takes it), the user's own file when it exists,
// the packaged file next to the executable.
ConfigFileChoice ChooseConfigFile(const AppConfig& config, const std::string& switch_value,
                                  const std::string& user_file);

}  // namespace nimbral
