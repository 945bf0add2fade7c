/*
 * Implements host-side script values, the stack of current contexts and the guard on call nesting.
 * Each value carries a kind plus scalar fields. Objects, arrays and functions lazily get an
 * ObjectParts holding properties, elements, handler, accessor, user data or a remote page object.
 * A remote object takes precedence, so property and call operations are forwarded through
 * V8RemoteObject. Conversions follow script's ToBoolean, ToNumber, ToInt32 and ToString.
 * ExecuteFunctionWithContext takes a ScopedCallLevel before entering its context, so nested host
 * and page calls share one depth counter and one set of running host functions, both process-wide
 * statics.
 */
#include "bridge/host/CefV8.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <unordered_set>

namespace nimbral {
namespace {

// The innermost entered context is at the back: GetCurrentContext reads it and Exit pops it.
std::vector<CefRefPtr<CefV8Context>>& ContextStack() {
  static std::vector<CefRefPtr<CefV8Context>> stack;
  return stack;
}

// Decides which doubles CreateDouble stores as kInt: whole numbers in int32 range, except -0 so
// that its sign survives; 7.0 qualifies, while 7.5 and 2147483648.0 do not.
bool IsIntegral(double value) {
  return value >= -2147483648.0 && value <= 2147483647.0 && std::trunc(value) == value &&
         !(value == 0 && std::signbit(value));
}

// ECMAScript ToInt32.
int32_t ToInt32(double value) {
  // NaN and both infinities give 0; otherwise the truncated value is reduced modulo 2^32 into [0,
  // 2^32) and reread as signed: -1 becomes 4294967295 then -1, 4294967297.5 becomes 1, and
  // 2147483648 becomes -2147483648.
  if (!std::isfinite(value)) return 0;
  double t = std::fmod(std::trunc(value), 4294967296.0);
  if (t < 0) t += 4294967296.0;
  uint32_t u = static_cast<uint32_t>(t);
  return static_cast<int32_t>(u);
}

// Blank or empty text gives 0, surrounding whitespace is ignored, and text not consumed in full
// gives NaN: "  12 " is 12, "0x1F" is 31, "1e3" is 1000 and "12px" is NaN.
double StringToNumber(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\n\r\f\v");
  if (start == std::string::npos) return 0;
  size_t end = text.find_last_not_of(" \t\n\r\f\v");
  std::string trimmed = text.substr(start, end - start + 1);
  if (trimmed == "Infinity" || trimmed == "+Infinity") return INFINITY;
  if (trimmed == "-Infinity") return -INFINITY;
  const char* begin = trimmed.c_str();
  char* stop = nullptr;
  double value;
  // Only an unsigned "0x" prefix with digits reads as hex; "-0x10" and a bare "0x" reach the
  // decimal branch, whose letter check turns them into NaN.
  if (trimmed.size() > 2 && trimmed[0] == '0' && (trimmed[1] == 'x' || trimmed[1] == 'X')) {
    value = static_cast<double>(std::strtoull(begin + 2, &stop, 16));
  } else {
    // Rejects the hex, nan and inf spellings strtod would accept; the exact Infinity forms were
    // already handled above.
    if (trimmed.find_first_of("xXnNiI") != std::string::npos)
      return NAN;  // no hex floats, nan, inf
    value = std::strtod(begin, &stop);
  }
  return (stop && *stop == '\0') ? value : NAN;
}

// State shared by every ScopedCallLevel: current depth, refusal counters, the last refusal's text,
// and the guarded host functions now running.
struct CallNesting {
  int depth = 0;
  uint64_t refusals = 0;
  uint64_t depth_refusals = 0;
  const char* last_refusal = "";
  std::unordered_multiset<const CefV8Value*> running;  // host functions run for listeners
};

CallNesting& Nesting() {
  static CallNesting nesting;
  return nesting;
}

// A date's text as script's Date.prototype.toString writes it in local time,
// without the time zone's name.
std::string DateToScriptText(double milliseconds) {
  if (!std::isfinite(milliseconds)) return "Invalid Date";
  // Flooring keeps times before the epoch in the right second: -1 ms gives second -1, not 0.
  std::time_t seconds = static_cast<std::time_t>(std::floor(milliseconds / 1000));
  std::tm local;
  char text[64];
  if (!localtime_r(&seconds, &local) ||
      !std::strftime(text, sizeof text, "%a %b %d %Y %H:%M:%S GMT%z", &local)) {
    return "Invalid Date";
  }
  return text;
}

}  // namespace

const char kCallDepthExceeded[] = "host call nesting exceeds 64 levels";
const char kListenerReentered[] = "host function re-entered itself through a listener";

ScopedCallLevel::ScopedCallLevel(const CefV8Value* function) {
  CallNesting& nesting = Nesting();
  // Depth is checked first, so a call refused for both reasons counts as a depth refusal; each
  // refusal bumps the total and records last_refusal.
  if (nesting.depth >= kMaxCallDepth) {
    refusal_ = kCallDepthExceeded;
    ++nesting.depth_refusals;
  } else if (function && nesting.running.count(function)) {
    refusal_ = kListenerReentered;
  }
  // A refused level changes neither depth nor the running set, so entered_ stays false and the
  // destructor undoes nothing.
  if (refusal_) {
    ++nesting.refusals;
    nesting.last_refusal = refusal_;
    return;
  }
  entered_ = true;
  ++nesting.depth;
  // Only guarded host functions are recorded; levels made with nullptr still take a depth level.
  if (function) {
    function_ = function;
    nesting.running.insert(function);
  }
}

ScopedCallLevel::~ScopedCallLevel() {
  if (!entered_) return;
  CallNesting& nesting = Nesting();
  --nesting.depth;
  // Erases one occurrence through find, not every entry equal to the pointer.
  if (function_) nesting.running.erase(nesting.running.find(function_));
}

int ScopedCallLevel::depth() { return Nesting().depth; }
uint64_t ScopedCallLevel::refusal_count() { return Nesting().refusals; }
uint64_t ScopedCallLevel::depth_refusal_count() { return Nesting().depth_refusals; }
const char* ScopedCallLevel::last_refusal() { return Nesting().last_refusal; }

// Tries 1 to 17 significant digits and keeps the first form that reads back as the same double:
// 0.1 stops at "0.1", while 123456 passes "1e+05" and "1.2e+05" before "123456" at 6 digits. Both
// zeros give "0".
std::string NumberToScriptText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  char buffer[40];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

// Contexts ------------------------------------------------------------------

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  auto& stack = ContextStack();
  return stack.empty() ? nullptr : stack.back();
}

bool CefV8Context::Enter() {
  // shared_from_this requires the context to be owned by a CefRefPtr already.
  ContextStack().push_back(shared_from_this());
  return true;
}

bool CefV8Context::Exit() {
  auto& stack = ContextStack();
  // Pops only when this context is the innermost one; an out-of-order exit returns false and
  // leaves the stack unchanged.
  if (stack.empty() || stack.back().get() != this) return false;
  stack.pop_back();
  return true;
}

ScopedV8Context::ScopedV8Context(CefRefPtr<CefV8Context> context) : context_(std::move(context)) {
  // A null context enters nothing, so the current context stays as it was.
  if (context_) context_->Enter();
}

ScopedV8Context::~ScopedV8Context() {
  if (context_) context_->Exit();
}

// Values --------------------------------------------------------------------

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return std::make_shared<CefV8Value>(Kind::kUndefined);
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return std::make_shared<CefV8Value>(Kind::kNull); }

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  auto v = std::make_shared<CefV8Value>(Kind::kBool);
  v->bool_ = value;
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value) {
  auto v = std::make_shared<CefV8Value>(Kind::kInt);
  v->int_ = value;
  v->double_ = value;
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  // 3.0 becomes kInt 3; 3.5, -0 and 3e10 stay kDouble.
  if (IsIntegral(value)) return CreateInt(static_cast<int32_t>(value));
  auto v = std::make_shared<CefV8Value>(Kind::kDouble);
  v->double_ = value;
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  auto v = std::make_shared<CefV8Value>(Kind::kString);
  v->text_ = value;
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateDate(double milliseconds_since_epoch) {
  auto v = std::make_shared<CefV8Value>(Kind::kDate);
  v->double_ = milliseconds_since_epoch;
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor> accessor) {
  auto v = std::make_shared<CefV8Value>(Kind::kObject);
  if (accessor) v->parts().accessor = std::move(accessor);
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateArray() {
  return std::make_shared<CefV8Value>(Kind::kArray);
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name,
                                                 CefRefPtr<CefV8Handler> handler) {
  // A missing handler gives nullptr rather than a function value.
  if (!handler) return nullptr;
  auto v = std::make_shared<CefV8Value>(Kind::kFunction);
  v->text_ = name;
  v->parts().handler = std::move(handler);
  return v;
}

CefRefPtr<CefV8Value> CefV8Value::CreateRemote(std::shared_ptr<V8RemoteObject> remote) {
  // `remote` is dereferenced before it is stored, so it must not be null; the kind is only ever
  // function or plain object.
  auto v = std::make_shared<CefV8Value>(remote->IsFunction() ? Kind::kFunction : Kind::kObject);
  v->parts().remote = std::move(remote);
  return v;
}

bool CefV8Value::IsPlainValue() const { return !IsObject(); }

// Two distinct host values never count as the same, even with equal contents; two remote wrappers
// count as the same when their remote objects say so.
bool CefV8Value::IsSame(CefRefPtr<CefV8Value> that) const {
  if (!that) return false;
  if (that.get() == this) return true;
  if (remote() && that->remote()) return remote()->IsSame(*that->remote());
  return false;
}

size_t CefV8Value::IdentityHash() const {
  // Remote values hash by the remote object's identity, so wrappers that IsSame agree; host values
  // hash by address.
  return remote() ? remote()->IdentityHash() : std::hash<const void*>()(this);
}

bool CefV8Value::GetBoolValue() const {
  switch (kind_) {
    case Kind::kBool:
      return bool_;
    case Kind::kInt:
      return int_ != 0;
    case Kind::kDouble:
      // NaN and both zeros are false; undefined and null fall to the default and are false too.
      return double_ != 0 && !std::isnan(double_);
    case Kind::kString:
      return !text_.empty();
    case Kind::kObject:
    case Kind::kArray:
    case Kind::kFunction:
    case Kind::kDate:
      return true;
    default:
      return false;
  }
}

double CefV8Value::GetDoubleValue() const {
  switch (kind_) {
    case Kind::kBool:
      return bool_ ? 1 : 0;
    case Kind::kInt:
      return int_;
    case Kind::kDouble:
    case Kind::kDate:
      return double_;
    case Kind::kString:
      return StringToNumber(text_.ToString());
    case Kind::kNull:
      return 0;
    // Undefined and every object kind except Date become NaN.
    default:
      return NAN;
  }
}

int32_t CefV8Value::GetIntValue() const {
  // A non-int goes through ToNumber then ToInt32: "3.7" gives 3, "" gives 0, and undefined (NaN)
  // gives 0.
  return kind_ == Kind::kInt ? int_ : ToInt32(GetDoubleValue());
}

CefString CefV8Value::GetStringValue() const {
  switch (kind_) {
    case Kind::kString:
      return text_;
    case Kind::kUndefined:
      return "undefined";
    case Kind::kNull:
      return "null";
    case Kind::kBool:
      return bool_ ? "true" : "false";
    case Kind::kInt:
    case Kind::kDouble:
      return NumberToScriptText(GetDoubleValue());
    // Joins with commas, and undefined, null, holes and nested arrays add nothing: [1, null, "a"]
    // gives "1,,a".
    case Kind::kArray: {
      std::u16string joined;
      const auto& items = elements();
      for (size_t i = 0; i < items.size(); ++i) {
        if (i) joined += u',';
        const auto& e = items[i];
        if (e && !e->IsUndefined() && !e->IsNull() && !e->IsArray()) {
          joined += e->GetStringValue().ToString16();
        }
      }
      return CefString(joined);
    }
    case Kind::kFunction:
      return "function " + text_.ToString() + "() {\n    [native code]\n}";
    case Kind::kDate:
      return DateToScriptText(double_);
    default:
      return "[object Object]";
  }
}

CefV8Value::ObjectParts& CefV8Value::parts() {
  // Creates the parts on first use, even for a read, so const members check parts_ directly
  // instead.
  if (!parts_) parts_ = std::make_unique<ObjectParts>();
  return *parts_;
}

const std::vector<CefV8Value::Property>& CefV8Value::properties() const {
  static const std::vector<Property> kNone;
  return parts_ ? parts_->properties : kNone;
}

const std::vector<CefRefPtr<CefV8Value>>& CefV8Value::elements() const {
  static const std::vector<CefRefPtr<CefV8Value>> kNone;
  return parts_ ? parts_->elements : kNone;
}

CefV8Value::Property* CefV8Value::FindMutableProperty(const CefString& key) {
  if (!parts_) return nullptr;
  std::vector<Property>& properties = parts_->properties;
  // Below kIndexFrom properties a linear scan is used and the index is not built.
  if (properties.size() < kIndexFrom) {
    for (Property& p : properties) {
      if (p.key == key) return &p;
    }
    return nullptr;
  }
  PropertyIndex& index = parts_->index;
  // Any mismatch between the indexed count and the list (never built, or dropped by DeleteValue)
  // triggers a full rebuild.
  if (index.size != properties.size()) RebuildIndex();
  // The slot count is a power of two, so the mask wraps probing; the table is at most half full,
  // so an empty slot always ends a miss.
  const size_t mask = index.slots.size() - 1;
  for (size_t slot = std::hash<std::u16string>()(key.ToString16()) & mask;;
       slot = (slot + 1) & mask) {
    uint32_t entry = index.slots[slot];
    if (entry == 0) return nullptr;
    if (properties[entry - 1].key == key) return &properties[entry - 1];
  }
}

void CefV8Value::RebuildIndex() {
  PropertyIndex& index = parts_->index;
  size_t capacity = 32;
  while (capacity < parts_->properties.size() * 2) capacity *= 2;  // at most half full
  index.slots.assign(capacity, 0);
  index.size = 0;
  for (size_t i = 0; i < parts_->properties.size(); ++i) IndexProperty(i);
}

void CefV8Value::IndexProperty(size_t position) {
  PropertyIndex& index = parts_->index;
  // When the 17th entry is added to 32 slots, (16+1)*2 = 34 > 32, so the table is rebuilt at 64.
  if ((index.size + 1) * 2 > index.slots.size()) {
    RebuildIndex();  // also indexes `position`
    return;
  }
  const size_t mask = index.slots.size() - 1;
  size_t slot = std::hash<std::u16string>()(parts_->properties[position].key.ToString16()) & mask;
  while (index.slots[slot] != 0) slot = (slot + 1) & mask;
  // Stored as position + 1 because 0 marks an empty slot.
  index.slots[slot] = static_cast<uint32_t>(position + 1);
  ++index.size;
}

void CefV8Value::AddProperty(Property property) {
  std::vector<Property>& properties = parts().properties;
  properties.push_back(std::move(property));
  // Kept up to date once built; built by the first lookup that needs it.
  if (parts_->index.size == properties.size() - 1 && !parts_->index.slots.empty()) {
    IndexProperty(properties.size() - 1);
  }
}

const CefV8Value::Property* CefV8Value::FindProperty(const CefString& key) const {
  // const_cast is needed because a lookup may build or rebuild the index.
  return const_cast<CefV8Value*>(this)->FindMutableProperty(key);
}

bool CefV8Value::HasValue(const CefString& key) const {
  // Remote objects are asked over the bridge; host values need the key among their own properties,
  // and no accessor is consulted.
  if (remote()) return remote()->Has(key);
  return IsObject() && FindProperty(key) != nullptr;
}

CefRefPtr<CefV8Value> CefV8Value::GetValue(const CefString& key) {
  if (remote()) return remote()->Get(key);
  if (!IsObject()) return nullptr;
  const Property* p = FindProperty(key);
  if (!p) return CreateUndefined();
  // Accessor-served keys are read through the object's accessor; a refused read or a null result
  // gives undefined, and any exception text is dropped.
  if (p->is_accessor) {
    CefRefPtr<CefV8Value> result;
    CefString exception;
    CefRefPtr<CefV8Accessor> accessor = GetAccessor();
    if (accessor && accessor->Get(key, shared_from_this(), result, exception) && result) {
      return result;
    }
    return CreateUndefined();
  }
  return p->value ? p->value : CreateUndefined();
}

CefRefPtr<CefV8Value> CefV8Value::GetValue(int index) {
  // Index reads work only on host arrays; out-of-range indexes and holes read as undefined.
  if (kind_ != Kind::kArray || remote()) return nullptr;
  const auto& items = elements();
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return CreateUndefined();
  return items[index] ? items[index] : CreateUndefined();
}

bool CefV8Value::SetValueUnlessPresent(const CefString& key, CefRefPtr<CefV8Value> value,
                                       V8PropertyAttribute attribute) {
  if (!value) return false;
  if (remote()) return remote()->DefineUnlessPresent(key, value, attribute);
  return !HasValue(key) && SetValue(key, value, attribute);
}

bool CefV8Value::SetValue(CefString key, CefRefPtr<CefV8Value> value,
                          V8PropertyAttribute attribute) {
  if (!value) return false;
  if (remote()) return remote()->Set(key, value, attribute);
  if (!IsObject()) return false;
  Property* p = FindMutableProperty(key);
  if (p) {
    // A read-only key refuses writes, including keys served by an accessor.
    if (p->attribute & V8_PROPERTY_ATTRIBUTE_READONLY) return false;
    if (p->is_accessor) {
      CefString exception;
      CefRefPtr<CefV8Accessor> accessor = GetAccessor();
      return accessor && accessor->Set(key, shared_from_this(), value, exception);
    }
    p->value = std::move(value);
    return true;
  }
  // New keys are appended, keeping creation order for GetKeys and the encoder.
  AddProperty(Property{std::move(key), attribute, false, std::move(value)});
  return true;
}

bool CefV8Value::SetValue(int index, CefRefPtr<CefV8Value> value) {
  if (kind_ != Kind::kArray || remote() || index < 0 || !value) return false;
  auto& items = parts().elements;
  // Writing past the end grows the array with null holes: index 3 on an empty array gives length 4
  // with 0..2 empty.
  if (static_cast<size_t>(index) >= items.size()) items.resize(index + 1);
  items[index] = std::move(value);
  return true;
}

bool CefV8Value::SetValue(const CefString& key, V8AccessControl settings,
                          V8PropertyAttribute attribute) {
  // Needs an accessor on the object and a key not yet present; the property keeps no value of its
  // own.
  if (remote() || !IsObject() || !GetAccessor() || FindProperty(key)) return false;
  AddProperty(Property{key, attribute, true, nullptr});
  return true;
}

bool CefV8Value::DeleteValue(const CefString& key) {
  if (remote() || !IsObject()) return false;
  // Deleting a missing key succeeds, as script's delete does; only DONTDELETE refuses.
  if (!parts_) return true;
  std::vector<Property>& properties = parts_->properties;
  for (auto it = properties.begin(); it != properties.end(); ++it) {
    if (it->key == key) {
      if (it->attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE) return false;
      properties.erase(it);
      parts_->index = PropertyIndex();  // positions moved: rebuilt when next needed
      return true;
    }
  }
  return true;
}

bool CefV8Value::GetKeys(std::vector<CefString>& keys) const {
  // Appends to `keys` without clearing it, every key whatever its attributes, in creation order.
  if (!IsObject() || remote()) return false;
  for (const Property& p : properties()) keys.push_back(p.key);
  return true;
}

int CefV8Value::GetArrayLength() const {
  return kind_ == Kind::kArray ? static_cast<int>(elements().size()) : 0;
}

bool CefV8Value::SetUserData(CefRefPtr<CefBase> user_data) {
  // Only plain host objects take user data; arrays, functions, dates and remote objects refuse it.
  if (kind_ != Kind::kObject || remote()) return false;
  parts().user_data = std::move(user_data);
  return true;
}

bool CefV8Value::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                            CefRefPtr<CefV8Value> object,
                                            const CefV8ValueList& arguments,
                                            CefRefPtr<CefV8Value>& retval, CefString& exception,
                                            bool rethrow_exception) {
  if (!IsFunction()) return false;
  if (context && !context->IsValid()) return false;
  V8RemoteObject* remote_object = remote();
  CefV8Handler* handler = parts_ ? parts_->handler.get() : nullptr;
  if (!remote_object && !handler) return false;
  // Host handlers that may not re-enter are guarded by identity; remote functions and reentrant
  // handlers pass nullptr and are bounded by depth alone.
  bool guarded = !remote_object && !handler->MayReenterThroughListener();
  ScopedCallLevel level(guarded ? this : nullptr);
  // A refusal reports success with the refusal text as the exception, so callers treat it as a
  // script throw rather than a failure to run.
  if (!level.entered()) {
    retval = CreateUndefined();
    exception = CefString(level.refusal());
    return true;  // it ran and threw
  }
  // The level is taken before the context is entered and released after it is left, by destruction
  // order.
  ScopedV8Context scope(context);
  if (remote_object) return remote_object->Call(object, arguments, retval, exception);
  bool handled = handler->Execute(text_, object, arguments, retval, exception);
  // A handler that sets no result yields undefined.
  if (!retval) retval = CreateUndefined();
  return handled;
}

bool CefV8Value::ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                                 CefRefPtr<CefV8Value>& retval, CefString& exception,
                                 bool rethrow_exception) {
  // Runs with no context argument, so the current context is left as it was.
  return ExecuteFunctionWithContext(nullptr, object, arguments, retval, exception,
                                    rethrow_exception);
}

}  // namespace nimbral
