#pragma once

#include <memory>
#include <string>

#include "bridge/host/CefV8.h"

namespace nimbral {

// The debug console object, `app.jsonConsole` and `app.jsonLog`: checks its
// arguments exactly and has no output on this platform. One per process.
class DebugConsoleObject {
 public:
  static DebugConsoleObject* GetInstance();

  // A script object for one context (installed under both names).
  CefRefPtr<CefV8Value> CreateScriptObject();

  // Creates the console back end on the first member call.
  void EnsureBackEnd();
  bool has_back_end() const { return has_back_end_; }
  const std::string& diff_tool() const { return diff_tool_; }

 private:
  struct Members;
  class Binder;
  DebugConsoleObject();

  bool has_back_end_ = false;
  std::string diff_tool_;
  std::shared_ptr<Binder> binder_;
};

}  // namespace nimbral
