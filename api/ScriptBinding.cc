/*
 * Implements the part of script binding that does not depend on the object type. It checks
 * arguments against an ArgCheck, finds the binder behind a script object, and creates objects
 * whose members come from the entry list. ScriptBinder's Execute, Get and Set find a member
 * through IndexOf and run CheckArguments before calling the function.
 */
#include "api/ScriptBinding.h"

namespace nimbral {

bool FitsArgType(ArgType type, const CefV8Value& value) {
  switch (type) {
    case ArgType::kAny:
      return true;
    case ArgType::kInt:
      return value.IsInt();
    case ArgType::kBool:
      return value.IsBool();
    case ArgType::kString:
      return value.IsString();
    case ArgType::kObject:
      return value.IsObject();
    case ArgType::kArray:
      return value.IsArray();
    case ArgType::kFunction:
      return value.IsFunction();
    case ArgType::kDate:
      return value.IsDate();
    case ArgType::kIntOrArray:
      return value.IsInt() || value.IsArray();
  }
  // Reached only for a value outside the enumerators.
  return false;
}

const char* CheckArguments(const ArgCheck& check, const CefV8ValueList& arguments) {
  if (!check.enabled) return nullptr;
  const size_t count = arguments.size();
  // Example: Exactly(ArgType::kString) has min = max = 1, so zero or two arguments fail here
  // before any type is looked at. AtLeast sets max to 255.
  if (count < size_t{check.min} || count > size_t{check.max}) return kInvalidArgumentCount;
  // Arguments past the eighth are never type-checked. Slots with no declared type are
  // zero-initialised to kAny and accept anything.
  for (size_t i = 0; i < count && i < kMaxCheckedArguments; ++i) {
    if (!FitsArgType(check.types[i], *arguments[i])) return kInvalidArgumentType;
  }
  return nullptr;
}

const ScriptBinding* ScriptBinding::Of(const CefRefPtr<CefV8Value>& object) {
  if (!object || !object->IsObject()) return nullptr;
  // An object with properties carries its binder as the accessor. A function-only object gets no
  // accessor, so this falls back to its functions' handlers.
  if (auto binding = std::dynamic_pointer_cast<ScriptBinding>(object->GetAccessor())) {
    return binding.get();
  }
  for (const auto& property : object->properties()) {
    if (!property.value || !property.value->IsFunction()) continue;
    auto handler = std::dynamic_pointer_cast<ScriptBinding>(property.value->GetFunctionHandler());
    if (handler) return handler.get();
  }
  return nullptr;
}

ScriptBinding::ScriptBinding(std::vector<MemberEntry> entries) : entries_(std::move(entries)) {
  for (const MemberEntry& entry : entries_) {
    // Decides whether created objects get an accessor at all.
    if (entry.kind != kMemberFunction) has_properties_ = true;
  }
}

std::vector<ScriptMemberInfo> ScriptBinding::DescribeMembers() const {
  std::vector<ScriptMemberInfo> members;
  for (const MemberEntry& entry : entries_) {
    members.push_back({entry.name, static_cast<MemberKind>(entry.kind)});
  }
  return members;
}

CefRefPtr<CefV8Value> ScriptBinding::CreateObjectWith(
    const CefRefPtr<CefV8Handler>& handler, const CefRefPtr<CefV8Accessor>& accessor) const {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(has_properties_ ? accessor : nullptr);
  AddMembers(object, entries_.data(), static_cast<int>(entries_.size()), handler);
  return object;
}

int ScriptBinding::IndexOf(const CefString& name) const {
  // Relies on the name-sorted order that the tables assert.
  return FindMember(entries_.data(), static_cast<int>(entries_.size()), ToUtf8(name).c_str());
}

}  // namespace nimbral
