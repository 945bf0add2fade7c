#include "core/CommandLine.h"

namespace nimbral {
namespace {

std::string Trim(const std::string& text) {
  const char* kSpace = " \t\r\n\f\v";
  size_t begin = text.find_first_not_of(kSpace);
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(kSpace);
  return text.substr(begin, end - begin + 1);
}

// Splits "--name=value" / "-name=value" / "--name" into name and value.
bool ParseSwitch(const std::string& arg, std::string* name, std::string* value) {
  size_t prefix = 0;
  if (arg.compare(0, 2, "--") == 0) {
    prefix = 2;
  } else if (arg.compare(0, 1, "-") == 0) {
    prefix = 1;
  } else {
    return false;
  }
  std::string body = arg.substr(prefix);
  if (body.empty()) return false;
  size_t equals = body.find('=');
  *name = body.substr(0, equals);
  *value = equals == std::string::npos ? std::string() : body.substr(equals + 1);
  return !name->empty();
}

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv) {
  std::vector<std::string> list;
  for (int i = 0; i < argc; ++i) list.emplace_back(argv[i] ? argv[i] : "");
  Parse(list);
}

CommandLine::CommandLine(const std::vector<std::string>& argv) { Parse(argv); }

void CommandLine::Parse(const std::vector<std::string>& argv) {
  if (argv.empty()) return;
  program_ = argv[0];
  bool switches_done = false;
  for (size_t i = 1; i < argv.size(); ++i) {
    std::string arg = Trim(argv[i]);
    if (!switches_done && arg == "--") {
      switches_done = true;
      continue;
    }
    std::string name, value;
    if (!switches_done && ParseSwitch(arg, &name, &value)) {
      switches_[name] = value;
    } else {
      // Trimming only finds the switches: an argument that is not one (a link
      // handed to the program) is kept exactly as given.
      args_.push_back(argv[i]);
    }
  }
}

void CommandLine::Init(int argc, const char* const* argv) {
  ForCurrentProcess() = CommandLine(argc, argv);
}

CommandLine& CommandLine::ForCurrentProcess() {
  static CommandLine* instance = new CommandLine();
  return *instance;
}

bool CommandLine::HasSwitch(const std::string& name) const { return switches_.count(name) != 0; }

std::string CommandLine::GetSwitchValue(const std::string& name) const {
  auto it = switches_.find(name);
  return it == switches_.end() ? std::string() : it->second;
}

}  // namespace nimbral
