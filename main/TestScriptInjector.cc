#include "main/TestScriptInjector.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "core/CommandLine.h"
#include "core/NimbralSwitches.h"

namespace nimbral {

bool TestScriptInjector::ReadScript(const std::string& path, std::string* script) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<size_t>(info.st_size) > kMaxScriptBytes) {
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  if (text.str().size() > kMaxScriptBytes) return false;
  *script = text.str();
  return true;
}

bool TestScriptInjector::InjectOnce(Frame& frame) {
  if (done_) return false;
  done_ = true;
  const CommandLine& command_line = CommandLine::ForCurrentProcess();
  if (!command_line.HasSwitch("qa")) return false;
  std::string path = command_line.GetSwitchValue("qa");
  std::string script;
  if (!ReadScript(path, &script) || script.empty()) return false;
  frame.ExecuteJavaScript(script, path);
  NIMBRAL_TRACE(kTraceResourceLoad) << "Injected Script File: '" << path << "' was loaded.";
  return true;
}

}  // namespace nimbral
