#include "main/DeveloperMode.h"

#include <sys/stat.h>

#include "core/AppConfig.h"
#include "core/CommandLine.h"

namespace nimbral {

bool HasDevToolsResources() {
  static const bool present = [] {
    const AppConfig* config = AppConfig::GetInstance();
    if (!config) return false;
    struct stat info;
    return stat(config->GetResourcePath("devtools_resources.pak").c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
  }();
  return present;
}

bool IsDeveloperMode() {
  static const bool on = HasDevToolsResources() && CommandLine::ForCurrentProcess().HasSwitch("dt");
  return on;
}

}  // namespace nimbral
