#include "core/ConfigFileChoice.h"

#include "core/AppConfig.h"
#include "core/FilePath.h"
#include "core/UserDirectories.h"

namespace nimbral {

std::string UserConfigFile() {
  return JoinPath(JoinPath(ConfigHomeDirectory(), "nimbral"), "config.xml");
}

ConfigFileChoice ChooseConfigFile(const AppConfig& config, const std::string& switch_value,
                                  const std::string& user_file) {
  const std::string packaged = config.ResolveFilePath("");
  std::vector<std::string> candidates;
  if (!switch_value.empty()) candidates.push_back(config.ResolveFilePath(switch_value));
  if (!user_file.empty() && PathExists(user_file)) candidates.push_back(user_file);
  // A bare build has no packaged file: the built-in settings serve, silently.
  if (PathExists(packaged)) candidates.push_back(packaged);

  ConfigFileChoice choice;
  std::vector<std::string> passed_over;
  for (const std::string& file : candidates) {
    std::string problem = AppConfig::FileProblem(file);
    if (problem.empty()) {
      choice.file = file;
      break;
    }
    passed_over.push_back("configuration file " + file + " cannot be used: " + problem);
  }
  const std::string instead = choice.file.empty() ? "; using the built-in settings"
                                                  : "; reading " + choice.file + " instead";
  for (const std::string& line : passed_over) choice.problems.push_back(line + instead);
  if (choice.file.empty() && passed_over.empty()) choice.file = packaged;
  return choice;
}

}  // namespace nimbral
