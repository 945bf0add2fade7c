#pragma once

#include "bridge/host/CefV8.h"

namespace nimbral {

// A script function kept for calling later, with the context it is to run in.
class CefV8Callback {
 public:
  // Without a context, the context current at creation is taken.
  CefV8Callback(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function);

  // Replaces both references (the old ones are released).
  void Set(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function);

  const CefRefPtr<CefV8Context>& context() const { return context_; }
  const CefRefPtr<CefV8Value>& function() const { return function_; }

  // Calls the function in its context with no receiver. False when it could not
  // run (not a function, context gone, no answer in time); `retval` is then
  // undefined. What the function threw is in `exception`.
  bool Call(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval, CefString& exception);

 private:
  CefRefPtr<CefV8Context> context_;
  CefRefPtr<CefV8Value> function_;
};

}  // namespace nimbral
