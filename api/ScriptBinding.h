#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/BridgeUtil.h"
#include "bridge/host/CefV8.h"

// Declarative member binding. A script object declares each of its members
// once, in a constant table sorted by name: the name, the kind, the argument
// check of a function and the C++ code behind it. A ScriptBinder serves the
// calls and property accesses of the script objects it creates from that
// table, and raises the argument errors.
//
//   struct NetworkObject::Members {
//     using M = ScriptMember<NetworkObject>;
//     static constexpr M kTable[] = {
//         M::Function("addCheckHosts", Exactly(ArgType::kString), &AddCheckHost),
//         M::ReadOnly("available", &Available),
//     };
//   };
//
// Special cases stay in code: a function declared with NoCheck() does its
// own checks, in the order it needs.

namespace nimbral {

// What one argument must be.
enum class ArgType : uint8_t {
  kAny,
  kInt,
  kBool,
  kString,
  kObject,  // also arrays, functions and dates
  kArray,
  kFunction,
  kDate,
  kIntOrArray,
};

constexpr size_t kMaxCheckedArguments = 8;
constexpr uint8_t kNoUpperLimit = 255;

// The automatic check of a function's arguments: the count first ("invalid
// argument count" outside min..max), then each argument that is present and
// has a type, in order ("invalid argument type").
struct ArgCheck {
  bool enabled = false;
  uint8_t min = 0;
  uint8_t max = 0;
  ArgType types[kMaxCheckedArguments] = {};
};

namespace script_binding_internal {
template <typename... Types>
constexpr ArgCheck MakeCheck(uint8_t min, uint8_t max, Types... types) {
  static_assert(sizeof...(types) <= kMaxCheckedArguments, "too many checked arguments");
  ArgCheck check;
  check.enabled = true;
  check.min = min;
  check.max = max;
  size_t i = 0;
  ((check.types[i++] = types), ...);
  return check;
}
}  // namespace script_binding_internal

// The function checks its arguments itself (or takes any).
constexpr ArgCheck NoCheck() { return ArgCheck(); }
// Exactly these arguments.
template <typename... Types>
constexpr ArgCheck Exactly(Types... types) {
  return script_binding_internal::MakeCheck(sizeof...(types), sizeof...(types), types...);
}
// min..max arguments; `types` for the first ones.
template <typename... Types>
constexpr ArgCheck Between(uint8_t min, uint8_t max, Types... types) {
  return script_binding_internal::MakeCheck(min, max, types...);
}
// At least min arguments; `types` for the first ones.
template <typename... Types>
constexpr ArgCheck AtLeast(uint8_t min, Types... types) {
  return script_binding_internal::MakeCheck(min, kNoUpperLimit, types...);
}

// Whether `value` is of `type`.
bool FitsArgType(ArgType type, const CefV8Value& value);
// The error text of a call whose arguments fail `check`, or nullptr.
const char* CheckArguments(const ArgCheck& check, const CefV8ValueList& arguments);

// One call of a function member.
struct ScriptCall {
  const CefV8ValueList& arguments;
  CefRefPtr<CefV8Value>& retval;
  CefString& exception;

  size_t size() const { return arguments.size(); }
  const CefRefPtr<CefV8Value>& operator[](size_t i) const { return arguments[i]; }
  int32_t Int(size_t i) const { return arguments[i]->GetIntValue(); }
  bool Bool(size_t i) const { return arguments[i]->GetBoolValue(); }
  std::string Text(size_t i) const { return ToUtf8(arguments[i]->GetStringValue()); }
  void Return(CefRefPtr<CefV8Value> value) { retval = std::move(value); }
  void Throw(const char* text) { SetException(exception, text); }
};

// One declared member of a script object whose native side is `Self`.
template <class Self>
struct ScriptMember {
  using Call = void (*)(Self&, ScriptCall&);
  using Getter = CefRefPtr<CefV8Value> (*)(Self&);
  using Setter = void (*)(Self&, const CefRefPtr<CefV8Value>&);
  // Answers whether the write was served; may set the exception.
  using CheckedSetter = bool (*)(Self&, const CefRefPtr<CefV8Value>&, CefString&);

  const char* name = nullptr;
  MemberKind kind = kMemberFunction;
  ArgCheck check;
  Call call = nullptr;
  Getter get = nullptr;
  Setter set = nullptr;
  CheckedSetter checked_set = nullptr;

  static constexpr ScriptMember Function(const char* name, ArgCheck check, Call call) {
    ScriptMember member;
    member.name = name;
    member.kind = kMemberFunction;
    member.check = check;
    member.call = call;
    return member;
  }
  static constexpr ScriptMember Function(const char* name, Call call) {
    return Function(name, NoCheck(), call);
  }
  static constexpr ScriptMember ReadOnly(const char* name, Getter get) {
    ScriptMember member;
    member.name = name;
    member.kind = kMemberReadOnlyProperty;
    member.get = get;
    return member;
  }
  static constexpr ScriptMember ReadWrite(const char* name, Getter get, Setter set) {
    ScriptMember member = ReadOnly(name, get);
    member.kind = kMemberReadWriteProperty;
    member.set = set;
    return member;
  }
  static constexpr ScriptMember ReadWriteChecked(const char* name, Getter get, CheckedSetter set) {
    ScriptMember member = ReadOnly(name, get);
    member.kind = kMemberReadWriteProperty;
    member.checked_set = set;
    return member;
  }
};

namespace script_binding_internal {
constexpr int Compare(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}
}  // namespace script_binding_internal

// Whether a member table is sorted by name without duplicates, as the lookup
// and the registration order need: static_assert(IsSortedTable(kTable)).
template <class Self, size_t N>
constexpr bool IsSortedTable(const ScriptMember<Self> (&table)[N]) {
  for (size_t i = 1; i < N; ++i) {
    if (script_binding_internal::Compare(table[i - 1].name, table[i].name) >= 0) return false;
  }
  return true;
}

// What a binder exposes of its table: name and kind per member, in order.
struct ScriptMemberInfo {
  std::string name;
  MemberKind kind;
  bool operator==(const ScriptMemberInfo& other) const {
    return name == other.name && kind == other.kind;
  }
};

// The part of every binder that does not depend on the object's type: the
// names and kinds of the table, their lookup and registration.
class ScriptBinding : public CefV8Handler, public CefV8Accessor {
 public:
  std::vector<ScriptMemberInfo> DescribeMembers() const;
  // The binder that serves a script object it created, or nullptr.
  static const ScriptBinding* Of(const CefRefPtr<CefV8Value>& object);

 protected:
  explicit ScriptBinding(std::vector<MemberEntry> entries);
  // A new script object with every member, in table order: functions served
  // by `handler` (this binder) and accessor properties, read-only unless
  // read-write, served by `accessor` (this binder, when there are any).
  CefRefPtr<CefV8Value> CreateObjectWith(const CefRefPtr<CefV8Handler>& handler,
                                         const CefRefPtr<CefV8Accessor>& accessor) const;
  // The table index of `name`, or -1.
  int IndexOf(const CefString& name) const;

 private:
  std::vector<MemberEntry> entries_;
  bool has_properties_ = false;
};

// Serves the script objects of one native object: their functions, property
// reads and writes, with the argument checks the table declares.
template <class Self>
class ScriptBinder : public ScriptBinding, public std::enable_shared_from_this<ScriptBinder<Self>> {
 public:
  using Member = ScriptMember<Self>;

  // Serves `self`, which outlives the binder.
  template <size_t N>
  ScriptBinder(const Member (&table)[N], Self* self)
      : ScriptBinding(Entries(table, N)), table_(table), self_(self) {}
  // Serves what `target` answers at each call and property access.
  template <size_t N>
  ScriptBinder(const Member (&table)[N], Self* (*target)())
      : ScriptBinding(Entries(table, N)), table_(table), target_(target) {}

  // A new script object with every member of the table.
  CefRefPtr<CefV8Value> CreateObject() {
    std::shared_ptr<ScriptBinder> me = this->shared_from_this();
    return CreateObjectWith(me, me);
  }

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    const Member* member = Find(name);
    if (!member || member->kind != kMemberFunction) return false;
    ScriptCall call{arguments, retval, exception};
    return Call(*member, call);
  }

  bool Get(const CefString& name, const CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value>& retval,
           CefString& exception) override {
    const Member* member = Find(name);
    if (!member || member->kind == kMemberFunction) return false;
    Self* self = Target();
    if (!self) return false;
    retval = member->get(*self);
    return true;
  }

  bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
           const CefRefPtr<CefV8Value> value, CefString& exception) override {
    const Member* member = Find(name);
    if (!member || member->kind != kMemberReadWriteProperty) return false;
    Self* self = Target();
    if (!self) return false;
    return Store(*member, *self, value, exception);
  }

 protected:
  // The native object calls and property accesses go to; nullptr: none
  // (functions and properties are then not served).
  virtual Self* Target() { return target_ ? target_() : self_; }

  // A call of a function member: the argument check, then the function.
  virtual bool Call(const Member& member, ScriptCall& call) {
    Self* self = Target();
    if (!self) return false;
    return Run(member, *self, call);
  }

  // A write of a read-write property.
  virtual bool Store(const Member& member, Self& self, const CefRefPtr<CefV8Value>& value,
                     CefString& exception) {
    if (member.checked_set) return member.checked_set(self, value, exception);
    if (member.set) member.set(self, value);
    return true;
  }

  static bool Run(const Member& member, Self& self, ScriptCall& call) {
    if (const char* error = CheckArguments(member.check, call.arguments)) {
      call.Throw(error);
      return true;
    }
    member.call(self, call);
    return true;
  }

 private:
  static std::vector<MemberEntry> Entries(const Member* table, size_t count) {
    std::vector<MemberEntry> entries;
    entries.reserve(count);
    for (size_t i = 0; i < count; ++i) entries.push_back({table[i].name, table[i].kind});
    return entries;
  }
  const Member* Find(const CefString& name) const {
    int index = IndexOf(name);
    return index < 0 ? nullptr : &table_[index];
  }

  const Member* table_;
  Self* self_ = nullptr;
  Self* (*target_)() = nullptr;
};

// A binder for `self` (which outlives it), or for what `target` answers.
template <class Self, size_t N>
std::shared_ptr<ScriptBinder<Self>> MakeScriptBinder(const ScriptMember<Self> (&table)[N],
                                                     Self* self) {
  return std::make_shared<ScriptBinder<Self>>(table, self);
}
template <class Self, size_t N>
std::shared_ptr<ScriptBinder<Self>> MakeScriptBinder(const ScriptMember<Self> (&table)[N],
                                                     Self* (*target)()) {
  return std::make_shared<ScriptBinder<Self>>(table, target);
}

// The native side of objects whose functions keep no state of their own.
struct NoState {
  static NoState* Instance() {
    static NoState none;
    return &none;
  }
};

}  // namespace nimbral
