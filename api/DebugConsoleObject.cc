#include "api/DebugConsoleObject.h"

#include "api/ScriptBinding.h"
#include "core/CommandLine.h"

namespace nimbral {

// The functions check their arguments after the back end is set up; there is
// no output on this platform.
struct DebugConsoleObject::Members {
  using M = ScriptMember<DebugConsoleObject>;
  static constexpr M kTable[] = {
      // Two or four strings.
      M::Function("config",
                  [](DebugConsoleObject&, ScriptCall& call) {
                    if (call.size() != 2 && call.size() != 4) {
                      return call.Throw(kInvalidArgumentCount);
                    }
                    for (const auto& argument : call.arguments) {
                      if (!argument->IsString()) return call.Throw(kInvalidArgumentType);
                    }
                  }),
      M::Function("configEx",
                  Exactly(ArgType::kString, ArgType::kString, ArgType::kString, ArgType::kString),
                  [](DebugConsoleObject&, ScriptCall&) {}),
      M::Function("log", Exactly(ArgType::kString, ArgType::kString),
                  [](DebugConsoleObject&, ScriptCall&) {}),
      M::Function("open", [](DebugConsoleObject&, ScriptCall&) {}),
  };
  static_assert(IsSortedTable(kTable), "sorted by name");
};

class DebugConsoleObject::Binder : public ScriptBinder<DebugConsoleObject> {
 public:
  explicit Binder(DebugConsoleObject* console) : ScriptBinder(Members::kTable, console) {}

 protected:
  bool Call(const Member& member, ScriptCall& call) override {
    Target()->EnsureBackEnd();
    return ScriptBinder::Call(member, call);
  }
};

DebugConsoleObject* DebugConsoleObject::GetInstance() {
  static DebugConsoleObject* instance = new DebugConsoleObject();  // kept until exit
  return instance;
}

DebugConsoleObject::DebugConsoleObject() : binder_(std::make_shared<Binder>(this)) {}

CefRefPtr<CefV8Value> DebugConsoleObject::CreateScriptObject() { return binder_->CreateObject(); }

void DebugConsoleObject::EnsureBackEnd() {
  if (has_back_end_) return;
  has_back_end_ = true;
  const CommandLine& line = CommandLine::ForCurrentProcess();
  if (line.HasSwitch("difftool")) diff_tool_ = line.GetSwitchValue("difftool");
}

}  // namespace nimbral
