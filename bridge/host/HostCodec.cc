/*
 * Converts script values between the host's V8 wrappers and wire values for one connection, and
 * keeps a table of exports for each context so that host objects and functions can cross by id.
 * ToWire walks a value recursively through ToWireAt. It spends a shared Budget on the value count
 * and string bytes, and records only the first error it meets. FromWire rebuilds values, resolving
 * ids through the same tables, or through the connection for page references and the global. A
 * table exists only between OpenContext and CloseContext; without one, only primitives and page
 * references convert. TakeCallResult turns the outcome of a page call into a return value or an
 * exception.
 */
#include "bridge/host/HostCodec.h"

#include <utility>

#include "bridge/host/BridgeConnection.h"
#include "bridge/protocol/WireText.h"

namespace nimbral {

using wire::CallResult;
using wire::ReplyStatus;
using wire::WireProperty;
using wire::WireValue;

namespace {

// Lets a page call a function that lives in another context: the call runs
// there, in that function's own context.
class ForwardingHandler : public CefV8Handler {
 public:
  explicit ForwardingHandler(CefRefPtr<CefV8Value> target) : target_(std::move(target)) {}
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    // Returns true whatever the call did, so the outcome reaches the caller only through retval
    // and exception.
    target_->ExecuteFunctionWithContext(nullptr, nullptr, arguments, retval, exception, false);
    return true;
  }
  bool MayReenterThroughListener() const override { return true; }

 private:
  CefRefPtr<CefV8Value> target_;
};

// Keeps only the first error in the budget, so later refusals on the way out of the recursion
// don't overwrite the reason; the refused value itself becomes undefined.
WireValue Refuse(HostCodec::Budget* budget, const char* error) {
  if (!budget->error) budget->error = error;
  return WireValue::Undefined();
}

}  // namespace

std::string HostCodec::WireText(const CefString& text) {
  return wire::Utf16ToWireText(text.ToString16());
}

CefString HostCodec::TextFromWire(const std::string& text) {
  return CefString(wire::WireTextToUtf16(text));
}

HostCodec::HostCodec(BridgeConnection* connection) : connection_(connection) {}

HostCodec::~HostCodec() = default;

// operator[] creates an empty table on the first call; opening the context again leaves the
// existing table and its exports untouched.
void HostCodec::OpenContext(uint32_t context_id) { tables_[context_id]; }

void HostCodec::CloseContext(uint32_t context_id) {
  auto it = tables_.find(context_id);
  if (it == tables_.end()) return;
  // Moved out first: releasing exports may run destructors that look at the tables.
  Exports released = std::move(it->second);
  tables_.erase(it);
}

HostCodec::Exports* HostCodec::FindExports(uint32_t context_id) {
  auto it = tables_.find(context_id);
  return it == tables_.end() ? nullptr : &it->second;
}

CefRefPtr<CefV8Value> HostCodec::FindExport(uint32_t context_id, uint32_t object_id) {
  Exports* record = FindExports(context_id);
  if (!record) return nullptr;
  auto it = record->exports.find(object_id);
  return it == record->exports.end() ? nullptr : it->second;
}

void HostCodec::ReleaseExport(uint32_t context_id, uint32_t object_id) {
  Exports* record = FindExports(context_id);
  // Unknown contexts and ids are ignored, so releasing the same id twice does nothing.
  if (!record) return;
  auto it = record->exports.find(object_id);
  if (it == record->exports.end()) return;
  CefRefPtr<CefV8Value> released =
      std::move(it->second);  // destroyed after the maps are consistent
  record->export_ids.erase(released.get());
  record->exports.erase(it);
}

uint32_t HostCodec::Export(Exports* record, const CefRefPtr<CefV8Value>& value) {
  // Ids are keyed by object pointer, so handing the same object over again returns its first id
  // rather than a new one. Ids start at 1 and only grow within a context, which leaves 0 free to
  // mean "no id" for a snapshot-only object.
  auto known = record->export_ids.find(value.get());
  if (known != record->export_ids.end()) return known->second;
  uint32_t id = record->next_export_id++;
  record->exports[id] = value;
  record->export_ids[value.get()] = id;
  return id;
}

CefRefPtr<CefV8Value> HostCodec::Forwarder(Exports* record, const CefRefPtr<CefV8Value>& function) {
  // Cached by the foreign function's pointer, so one function always gets the same forwarder,
  // which Export then maps to the same id each time.
  CefRefPtr<CefV8Value>& forwarder = record->forwarders[function.get()];
  if (!forwarder) {
    forwarder = CefV8Value::CreateFunction("", std::make_shared<ForwardingHandler>(function));
  }
  return forwarder;
}

WireValue HostCodec::ToWire(const CefRefPtr<CefV8Value>& value, uint32_t context_id,
                            Budget* budget) {
  Budget own;
  // FindExports returns null for a context that was never opened. ToWireAt then still converts
  // primitives and page references, but turns arrays, host functions and host objects into
  // undefined.
  return ToWireAt(value, FindExports(context_id), context_id, 0, budget ? budget : &own);
}

WireValue HostCodec::ToWireAt(const CefRefPtr<CefV8Value>& value, Exports* record,
                              uint32_t context_id, int depth, Budget* budget) {
  // Once any nested value has set an error, every remaining value short-circuits to undefined, so
  // the caller must check budget->error rather than the result.
  if (!value || budget->error) return WireValue::Undefined();
  if (depth > wire::kMaxValueDepth) return Refuse(budget, wire::kValueTooDeep);
  // Every value visited spends one unit, primitives included; for example, an array of three
  // numbers costs four.
  if (--budget->values < 0) return Refuse(budget, wire::kTooManyValues);
  switch (value->kind()) {
    case CefV8Value::Kind::kUndefined:
      return WireValue::Undefined();
    case CefV8Value::Kind::kNull:
      return WireValue::Null();
    case CefV8Value::Kind::kBool:
      return WireValue::Bool(value->GetBoolValue());
    case CefV8Value::Kind::kInt:
      return WireValue::Int(value->GetIntValue());
    case CefV8Value::Kind::kDouble:
      return WireValue::Number(value->GetDoubleValue());
    case CefV8Value::Kind::kString: {
      WireValue text = WireValue::String(WireText(value->GetStringValue()));
      // Bytes are counted in wire text. A string longer than what remains is refused without
      // spending anything, and an accepted one lowers the remainder for the rest of the message.
      if (text.text.size() > budget->bytes) return Refuse(budget, wire::kFrameTooLarge);
      budget->bytes -= text.text.size();
      return text;
    }
    case CefV8Value::Kind::kDate:
      return WireValue::Date(value->GetDateValue());
    default:
      break;
  }
  if (V8RemoteObject* remote = value->remote()) {
    auto* page_object = static_cast<BridgePageObject*>(remote);
    // A page object goes back to its own context by reference; elsewhere a
    // function is represented by a host function that calls it.
    if (page_object->connection_for_encoding() != connection_ ||
        page_object->context_id() != context_id) {
      // A page object from another connection or context can cross only as a function, and only
      // into an opened context; the global object and non-function page objects become undefined.
      if (!record || page_object->kind() != BridgePageObject::Kind::kFunction) {
        return WireValue::Undefined();
      }
      // The forwarder is a plain host function, so this recursion at the same depth exports it as
      // a host function reference.
      return ToWireAt(Forwarder(record, value), record, context_id, depth, budget);
    }
    return page_object->kind() == BridgePageObject::Kind::kGlobal
               ? WireValue::Reference(WireValue::Type::kGlobal, 0)
               : WireValue::Reference(WireValue::Type::kPageFunction, page_object->id());
  }
  if (!record) return WireValue::Undefined();
  if (value->IsArray()) {
    // Checked before any element is converted, so an oversized array spends no further budget.
    if (value->elements().size() > wire::kMaxArrayItems) return Refuse(budget, wire::kArrayTooLong);
    std::vector<WireValue> items;
    items.reserve(value->elements().size());
    for (const auto& element : value->elements()) {
      items.push_back(ToWireAt(element, record, context_id, depth + 1, budget));
    }
    return WireValue::Array(std::move(items));
  }
  if (value->IsFunction()) {
    // Local functions always cross by reference, with their name carried in the text field.
    WireValue function =
        WireValue::Reference(WireValue::Type::kHostFunction, Export(record, value));
    function.text = WireText(value->GetFunctionName());
    return function;
  }
  // A host object travels with a snapshot of its properties. One that the page
  // can call back into (accessor, functions, user data) is kept under an id, so
  // that it stays one object in the page however often it is handed over.
  bool calls_back = value->GetAccessor() || value->GetUserData();
  // Starts with id 0, the snapshot-only form, and gets an id only when something in it can call
  // back into the host.
  WireValue object = WireValue::Reference(WireValue::Type::kHostObject, 0);
  for (const auto& property : value->properties()) {
    WireProperty out;
    out.key = WireText(property.key);
    if (property.attribute & V8_PROPERTY_ATTRIBUTE_READONLY) out.flags |= wire::kReadOnly;
    if (property.is_accessor) {
      out.flags |= wire::kAccessor;
      calls_back = true;
    } else {
      // A host function stored as a property value makes its holder exported too; a page function
      // stored there does not.
      if (property.value && property.value->IsFunction() && !property.value->remote()) {
        calls_back = true;
      }
      out.value = ToWireAt(property.value, record, context_id, depth + 1, budget);
    }
    object.props.push_back(std::move(out));
  }
  if (calls_back) object.id = Export(record, value);
  return object;
}

CefRefPtr<CefV8Value> HostCodec::FromWire(const WireValue& value, uint32_t context_id) {
  return FromWireAt(value, context_id, 0);
}

CefRefPtr<CefV8Value> HostCodec::FromWireAt(const WireValue& value, uint32_t context_id,
                                            int depth) {
  switch (value.type) {
    case WireValue::Type::kNull:
      return CefV8Value::CreateNull();
    case WireValue::Type::kFalse:
    case WireValue::Type::kTrue:
      return CefV8Value::CreateBool(value.bool_value());
    case WireValue::Type::kInt:
      return CefV8Value::CreateInt(value.int_value);
    case WireValue::Type::kDouble:
      return CefV8Value::CreateDouble(value.double_value);
    case WireValue::Type::kString:
      return CefV8Value::CreateString(TextFromWire(value.text));
    case WireValue::Type::kDate:
      return CefV8Value::CreateDate(value.double_value);
    case WireValue::Type::kArray: {
      auto array = CefV8Value::CreateArray();
      for (size_t i = 0; i < value.items.size(); ++i) {
        array->SetValue(static_cast<int>(i), FromWireAt(value.items[i], context_id, depth + 1));
      }
      return array;
    }
    case WireValue::Type::kObject: {
      auto object = CefV8Value::CreateObject(nullptr);
      for (const WireProperty& property : value.props) {
        object->SetValue(TextFromWire(property.key),
                         FromWireAt(property.value, context_id, depth + 1),
                         (property.flags & wire::kReadOnly) ? V8_PROPERTY_ATTRIBUTE_READONLY
                                                            : V8_PROPERTY_ATTRIBUTE_NONE);
      }
      return object;
    }
    case WireValue::Type::kPageFunction:
      if (!connection_->IsContextValid(context_id)) break;
      return CefV8Value::CreateRemote(std::make_shared<BridgePageObject>(
          connection_->weak_from_this(), context_id, BridgePageObject::Kind::kFunction, value.id));
    case WireValue::Type::kGlobal:
      if (auto context = connection_->FindContext(context_id)) return context->GetGlobal();
      break;
    case WireValue::Type::kHostObject:
    case WireValue::Type::kHostFunction:
      // The page hands back one of our objects by its id.
      if (auto known = FindExport(context_id, value.id)) return known;
      break;
    default:
      break;
  }
  return CefV8Value::CreateUndefined();
}

bool HostCodec::TakeCallResult(const CallResult& result, uint32_t context_id,
                               CefRefPtr<CefV8Value>& retval, CefString& exception) {
  // A too-large request counts as handled and reaches script as an exception with the frame-size
  // message; every other outcome except a reply returns false.
  if (result.outcome == CallResult::Outcome::kTooLarge) {
    exception = CefString(wire::kFrameTooLarge);
    return true;
  }
  if (result.outcome != CallResult::Outcome::kReplied) return false;
  if (result.status == ReplyStatus::kOk) {
    retval = FromWire(result.value, context_id);
    return true;
  }
  if (result.status == ReplyStatus::kException) {
    // A non-string exception value loses its content and is reported with the generic text.
    exception = result.value.type == WireValue::Type::kString ? TextFromWire(result.value.text)
                                                              : CefString("exception");
    return true;
  }
  return false;
}

}  // namespace nimbral
