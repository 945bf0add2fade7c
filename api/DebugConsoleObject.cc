#include "api/DebugConsoleObject.h"

#include "api/BridgeUtil.h"
#include "core/CommandLine.h"

namespace nimbral {
namespace {

enum ConsoleMember { kConfig, kConfigEx, kLog, kOpen };
const MemberEntry kConsoleMembers[] = {
    {"config", kMemberFunction},
    {"configEx", kMemberFunction},
    {"log", kMemberFunction},
    {"open", kMemberFunction},
};

// The exception for a call that must have one of `counts` string arguments.
const char* CheckStrings(const CefV8ValueList& arguments, std::initializer_list<size_t> counts) {
  bool count_ok = false;
  for (size_t count : counts) count_ok = count_ok || arguments.size() == count;
  if (!count_ok) return kInvalidArgumentCount;
  for (const auto& argument : arguments) {
    if (!argument->IsString()) return kInvalidArgumentType;
  }
  return nullptr;
}

}  // namespace

class DebugConsoleObject::Handler : public CefV8Handler {
 public:
  explicit Handler(DebugConsoleObject* console) : console_(console) {}

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    const char* error = nullptr;
    switch (FindMember(kConsoleMembers, 4, ToUtf8(name).c_str())) {
      case kConfig:
        error = CheckStrings(arguments, {2, 4});
        break;
      case kConfigEx:
        error = CheckStrings(arguments, {4});
        break;
      case kLog:
        error = CheckStrings(arguments, {2});
        break;
      case kOpen:
        break;
      default:
        return false;
    }
    console_->EnsureBackEnd();
    if (error) SetException(exception, error);
    return true;  // no output on this platform
  }

 private:
  DebugConsoleObject* console_;
};

DebugConsoleObject* DebugConsoleObject::GetInstance() {
  static DebugConsoleObject* instance = new DebugConsoleObject();  // kept until exit
  return instance;
}

DebugConsoleObject::DebugConsoleObject() : handler_(std::make_shared<Handler>(this)) {}

CefRefPtr<CefV8Value> DebugConsoleObject::CreateScriptObject() {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr);
  AddMembers(object, kConsoleMembers, 4, handler_);
  return object;
}

void DebugConsoleObject::EnsureBackEnd() {
  if (has_back_end_) return;
  has_back_end_ = true;
  const CommandLine& line = CommandLine::ForCurrentProcess();
  if (line.HasSwitch("difftool")) diff_tool_ = line.GetSwitchValue("difftool");
}

}  // namespace nimbral
