#include "api/CefV8Callback.h"

namespace nimbral {

CefV8Callback::CefV8Callback(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function) {
  Set(std::move(context), std::move(function));
}

void CefV8Callback::Set(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function) {
  context_ = context ? std::move(context) : CefV8Context::GetCurrentContext();
  function_ = std::move(function);
}

bool CefV8Callback::Call(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                         CefString& exception) {
  retval = CefV8Value::CreateUndefined();
  if (!function_ || !function_->IsFunction() || (context_ && !context_->IsValid())) return false;
  return function_->ExecuteFunctionWithContext(context_, nullptr, arguments, retval, exception,
                                               false);
}

}  // namespace nimbral
