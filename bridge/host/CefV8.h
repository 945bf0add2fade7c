#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bridge/host/CefString.h"
#include "bridge/protocol/Limits.h"
#include "engine/ScriptFrame.h"

// Script values, contexts, handlers and accessors as the host code sees them.
// Page script runs in web processes; these objects are the host's side of it:
// host-created values live here, page values (functions, the global object) are
// references that the bridge resolves by calling into the page. Everything runs
// on the UI thread.

namespace nimbral {

// Shared ownership with atomic counts, as the browser's objects have.
template <class T>
using CefRefPtr = std::shared_ptr<T>;

// Base of anything kept as user data on a script object.
class CefBase {
 public:
  virtual ~CefBase() = default;
};

enum V8PropertyAttribute {
  V8_PROPERTY_ATTRIBUTE_NONE = 0,
  V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2,
};

enum V8AccessControl {
  V8_ACCESS_CONTROL_DEFAULT = 0,
};

class CefV8Value;
class CefV8Context;
using CefV8ValueList = std::vector<CefRefPtr<CefV8Value>>;

// Serves the function calls of one kind of script object.
class CefV8Handler {
 public:
  virtual ~CefV8Handler() = default;
  // Whether a function of this handler that is already running may be entered
  // again through a listener call (see ScopedCallLevel). Handlers that only pass
  // a call on to page script say yes; the page's own recursion is bounded by
  // the nesting limit.
  virtual bool MayReenterThroughListener() const { return false; }
  // True when `name` is one of the handler's functions (also after setting
  // `exception`, which script then sees thrown).
  virtual bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
                       const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                       CefString& exception) = 0;
};

// Serves the property reads and writes of one kind of script object.
class CefV8Accessor {
 public:
  virtual ~CefV8Accessor() = default;
  virtual bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
                   CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
  virtual bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
                   const CefRefPtr<CefV8Value> value, CefString& exception) = 0;
};

// A script object that lives in a web process, reached through the bridge.
class V8RemoteObject {
 public:
  virtual ~V8RemoteObject() = default;
  virtual bool IsFunction() const = 0;
  virtual bool Has(const CefString& key) = 0;
  virtual CefRefPtr<CefV8Value> Get(const CefString& key) = 0;
  virtual bool Set(const CefString& key, CefRefPtr<CefV8Value> value, int attribute) = 0;
  // Sets `key` unless the object has it, without waiting for the page: the
  // page applies it when it next reads from the host. False when it cannot
  // be sent.
  virtual bool DefineUnlessPresent(const CefString& key, CefRefPtr<CefV8Value> value,
                                   int attribute) {
    return !Has(key) && Set(key, value, attribute);
  }
  // Calls the function; false (and nothing run) when its context is gone.
  virtual bool Call(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                    CefRefPtr<CefV8Value>& retval, CefString& exception) = 0;
  virtual bool IsSame(const V8RemoteObject& other) const = 0;
  // Equal for objects that are the same (IsSame), so that sets of them can
  // be searched by hash.
  virtual size_t IdentityHash() const { return 0; }
  // Whether `other` is a function that CallListeners can call together with
  // this one (same page, same context).
  virtual bool SharesCallsWith(const V8RemoteObject& other) const { return false; }
  // Calls `functions` (this one first; each SharesCallsWith it) in order with
  // `arguments` and no receiver, in one exchange with the page, until one
  // answers an integer with a bit of `stop_mask`. `results` gets one integer
  // per function called: its integer result, else 0 (a throw counts 0). False
  // when none could run.
  virtual bool CallListeners(const std::vector<CefRefPtr<CefV8Value>>& functions,
                             const CefV8ValueList& arguments, int32_t stop_mask,
                             std::vector<int32_t>* results) {
    return false;
  }
};

// One script context (one document's global scope in one frame).
class CefV8Context : public std::enable_shared_from_this<CefV8Context> {
 public:
  virtual ~CefV8Context() = default;

  // The context whose script is calling the host right now (innermost), or
  // nullptr when no script call is in progress.
  static CefRefPtr<CefV8Context> GetCurrentContext();

  virtual CefRefPtr<CefV8Value> GetGlobal() = 0;
  virtual const ScriptFrame& GetFrame() const = 0;
  // False once the page has left the context or its web process has gone.
  virtual bool IsValid() const = 0;
  virtual bool IsSame(CefRefPtr<CefV8Context> that) const = 0;

  // Makes this the current context until the matching Exit.
  bool Enter();
  bool Exit();
};

// Enters a context for the lifetime of the scope.
class ScopedV8Context {
 public:
  explicit ScopedV8Context(CefRefPtr<CefV8Context> context);
  ~ScopedV8Context();
  ScopedV8Context(const ScopedV8Context&) = delete;
  ScopedV8Context& operator=(const ScopedV8Context&) = delete;

 private:
  CefRefPtr<CefV8Context> context_;
};

class CefV8Value : public std::enable_shared_from_this<CefV8Value> {
 public:
  enum class Kind {
    kUndefined,
    kNull,
    kBool,
    kInt,
    kDouble,
    kString,
    kObject,
    kArray,
    kFunction,
    kDate,
  };

  // A property of a host-created object, in the order of its creation.
  struct Property {
    CefString key;
    int attribute = V8_PROPERTY_ATTRIBUTE_NONE;
    bool is_accessor = false;  // served by the object's accessor
    CefRefPtr<CefV8Value> value;
  };

  static CefRefPtr<CefV8Value> CreateUndefined();
  static CefRefPtr<CefV8Value> CreateNull();
  static CefRefPtr<CefV8Value> CreateBool(bool value);
  static CefRefPtr<CefV8Value> CreateInt(int32_t value);
  // An int32-representable number (not -0) is an integer.
  static CefRefPtr<CefV8Value> CreateDouble(double value);
  static CefRefPtr<CefV8Value> CreateString(const CefString& value);
  // A Date; NaN is an invalid date.
  static CefRefPtr<CefV8Value> CreateDate(double milliseconds_since_epoch);
  static CefRefPtr<CefV8Value> CreateObject(CefRefPtr<CefV8Accessor> accessor);
  static CefRefPtr<CefV8Value> CreateArray();
  static CefRefPtr<CefV8Value> CreateFunction(const CefString& name,
                                              CefRefPtr<CefV8Handler> handler);
  // A page object reached through the bridge.
  static CefRefPtr<CefV8Value> CreateRemote(std::shared_ptr<V8RemoteObject> remote);

  Kind kind() const { return kind_; }
  bool IsUndefined() const { return kind_ == Kind::kUndefined; }
  bool IsNull() const { return kind_ == Kind::kNull; }
  bool IsBool() const { return kind_ == Kind::kBool; }
  bool IsInt() const { return kind_ == Kind::kInt; }
  bool IsDouble() const { return kind_ == Kind::kInt || kind_ == Kind::kDouble; }
  bool IsString() const { return kind_ == Kind::kString; }
  bool IsObject() const {
    return kind_ == Kind::kObject || kind_ == Kind::kArray || kind_ == Kind::kFunction ||
           kind_ == Kind::kDate;
  }
  bool IsDate() const { return kind_ == Kind::kDate; }
  bool IsArray() const { return kind_ == Kind::kArray; }
  bool IsFunction() const { return kind_ == Kind::kFunction; }
  bool IsSame(CefRefPtr<CefV8Value> that) const;
  // Equal for values that are the same object (IsSame).
  size_t IdentityHash() const;

  // Conversions as script performs them (ToBoolean, ToInt32, ToNumber, ToString).
  bool GetBoolValue() const;
  int32_t GetIntValue() const;
  double GetDoubleValue() const;
  CefString GetStringValue() const;
  // A date's time value: milliseconds since 1970-01-01 UTC (NaN when invalid).
  double GetDateValue() const { return kind_ == Kind::kDate ? double_ : NAN; }

  // Objects. GetValue answers undefined for a missing key, nullptr for a non-object.
  bool HasValue(const CefString& key) const;
  CefRefPtr<CefV8Value> GetValue(const CefString& key);
  CefRefPtr<CefV8Value> GetValue(int index);
  bool SetValue(CefString key, CefRefPtr<CefV8Value> value, V8PropertyAttribute attribute);
  bool SetValue(int index, CefRefPtr<CefV8Value> value);
  // SetValue for a key the object does not have. On a page's object this is
  // one message the host does not wait for (V8RemoteObject::DefineUnlessPresent),
  // so it is safe while the page's web process may be waiting for the UI
  // process; false then means only that it could not be sent.
  bool SetValueUnlessPresent(const CefString& key, CefRefPtr<CefV8Value> value,
                             V8PropertyAttribute attribute);
  // Declares `key` as served by the object's accessor.
  bool SetValue(const CefString& key, V8AccessControl settings, V8PropertyAttribute attribute);
  bool DeleteValue(const CefString& key);
  bool GetKeys(std::vector<CefString>& keys) const;
  int GetArrayLength() const;
  bool SetUserData(CefRefPtr<CefBase> user_data);
  CefRefPtr<CefBase> GetUserData() const { return parts_ ? parts_->user_data : nullptr; }
  CefRefPtr<CefV8Accessor> GetAccessor() const { return parts_ ? parts_->accessor : nullptr; }

  // Functions.
  CefString GetFunctionName() const { return text_; }
  CefRefPtr<CefV8Handler> GetFunctionHandler() const { return parts_ ? parts_->handler : nullptr; }
  // Runs the function with `context` current. False when it could not run
  // (not a function, context gone); `exception` holds what the function threw.
  bool ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> object,
                                  const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                                  CefString& exception, bool rethrow_exception);
  bool ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                       CefRefPtr<CefV8Value>& retval, CefString& exception, bool rethrow_exception);

  // For the bridge's encoder.
  const std::vector<Property>& properties() const;
  const std::vector<CefRefPtr<CefV8Value>>& elements() const;
  V8RemoteObject* remote() const { return parts_ ? parts_->remote.get() : nullptr; }
  bool IsPlainValue() const;  // neither an object, an array nor a function
  const Property* FindProperty(const CefString& key) const;

  explicit CefV8Value(Kind kind) : kind_(kind) {}

 private:
  // Positions in the property list by key hash (open addressing, linear
  // probing), so that each key is stored once, in the list.
  struct PropertyIndex {
    std::vector<uint32_t> slots;  // position + 1; 0 is an empty slot
    size_t size = 0;
  };
  // What only objects, arrays and functions carry. Plain values, most of what
  // crosses the bridge, go without, which keeps large objects compact.
  struct ObjectParts {
    std::vector<Property> properties;
    PropertyIndex index;
    std::vector<CefRefPtr<CefV8Value>> elements;
    CefRefPtr<CefV8Accessor> accessor;
    CefRefPtr<CefV8Handler> handler;
    CefRefPtr<CefBase> user_data;
    std::shared_ptr<V8RemoteObject> remote;
  };

  ObjectParts& parts();  // made on first use
  Property* FindMutableProperty(const CefString& key);
  void AddProperty(Property property);
  void IndexProperty(size_t position);
  void RebuildIndex();

  // Objects with many properties find them by hash: script may build objects
  // with tens of thousands of keys. Indexed once there are kIndexFrom of them.
  static constexpr size_t kIndexFrom = 16;

  Kind kind_;
  bool bool_ = false;
  int32_t int_ = 0;
  double double_ = 0;
  CefString text_;  // string value or function name
  std::unique_ptr<ObjectParts> parts_;
};

// Bounds how deeply calls between the host and pages may nest. Every host
// function run for a listener and every page call into the host takes one
// level; past kMaxCallDepth the innermost call fails with an exception
// instead of using up the main thread's stack. A host function that is already
// running and is reached again as a listener is refused at once: nothing but
// the same loop could follow. UI thread only.
class ScopedCallLevel {
 public:
  static constexpr int kMaxCallDepth = wire::kMaxCallDepth;
  // `function`: the host function about to run for a listener, else nullptr.
  explicit ScopedCallLevel(const CefV8Value* function = nullptr);
  ~ScopedCallLevel();
  ScopedCallLevel(const ScopedCallLevel&) = delete;
  ScopedCallLevel& operator=(const ScopedCallLevel&) = delete;

  // False when the call must not run; `refusal()` then says why.
  bool entered() const { return entered_; }
  const char* refusal() const { return refusal_; }

  static int depth();
  // Counts the calls refused so far, so that an outer call can tell that a
  // call it led to was cut short.
  static uint64_t refusal_count();
  // Counts only the calls refused at kMaxCallDepth: a chain of nested calls
  // was cut short there, so the answers of every level above were lost too.
  static uint64_t depth_refusal_count();
  static const char* last_refusal();

 private:
  bool entered_ = false;
  const char* refusal_ = nullptr;
  const CefV8Value* function_ = nullptr;
};

extern const char kCallDepthExceeded[];  // "host call nesting exceeds 64 levels"
extern const char kListenerReentered[];  // "host function re-entered itself through a listener"

// The text script shows for a number (shortest form that reads back the same).
std::string NumberToScriptText(double value);

}  // namespace nimbral
