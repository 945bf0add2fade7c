/*
 * Converts values between JavaScriptCore and the wire format for one context. It leans on the
 * helpers_ object for what the GLib API cannot do: classifying host references, keeping page
 * functions, listing entries and handling dates. Going out, ToWire walks one value with a shared
 * Budget that holds the values left, the bytes left and the first error. If an error is set,
 * ReplyWithValue replies with an exception instead of the value. Arrays and objects come back from
 * the helpers as flat JSON text plus a side array of objects. NextFlatValue reads plain values
 * from that text and passes each object marker to ToWire. Coming in, FromWire builds values up to
 * kMaxValueDepth, and host objects with an id are reused through the helpers' lookup.
 */
#include "bridge/page/PageCodec.h"

#include <algorithm>
#include <string>
#include <utility>

#include "bridge/protocol/FlatValueReader.h"
#include "bridge/protocol/WireText.h"

namespace nimbral {

using wire::ReplyStatus;
using wire::WireProperty;
using wire::WireValue;

PageCodec::PageCodec(JSCContext* context, JSCValue* helpers, JSCValue* global)
    : context_(context), helpers_(helpers), global_(global) {}

std::string PageCodec::TakeString(char* text) {
  // Takes ownership of a GLib-allocated string; null gives an empty string.
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

JSCValue* PageCodec::Helper(const char* name, std::vector<JSCValue*> args) {
  JSCValue* result = jsc_value_object_invoke_methodv(helpers_, name, args.size(), args.data());
  // A null result becomes undefined, so callers always get a value they can unref.
  return result ? result : jsc_value_new_undefined(context_);
}

bool PageCodec::TakeException(std::string* text) {
  JSCException* exception = jsc_context_get_exception(context_);
  if (!exception) return false;
  const char* message = jsc_exception_get_message(exception);
  *text = message ? message : "exception";
  // Cleared after reading, so later evaluation in the context does not see a stale exception.
  jsc_context_clear_exception(context_);
  return true;
}

void PageCodec::ReplyWithValue(JSCValue* value, std::vector<WireValue>* reply) {
  Budget budget;
  // A null value crosses as undefined without touching the budget.
  WireValue converted = value ? ToWire(value, 0, &budget) : WireValue::Undefined();
  if (budget.error) {
    // The error text is whatever Fail recorded first, for example kValueTooDeep for a value nested
    // past the limit.
    return SetReply(reply, ReplyStatus::kException, WireValue::String(budget.error));
  }
  SetReply(reply, ReplyStatus::kOk, std::move(converted));
}

WireValue PageCodec::Fail(Budget* budget, const char* error) {
  // Only the first error is kept; later failures in the same walk do not overwrite it.
  if (!budget->error) budget->error = error;
  return WireValue::Undefined();
}

bool PageCodec::StringToWire(JSCValue* value, std::string* text) {
  // JSON keeps every code unit (NUL and unpaired surrogates are escaped); a
  // plain C string would end at a NUL or be dropped at a lone surrogate.
  char* json = jsc_value_to_json(value, 0);
  if (!json) return false;
  std::string literal = TakeString(json);
  size_t pos = 0;
  // The JSON literal is parsed back from its opening quote at position 0 into wire text that keeps
  // every code unit.
  return wire::JsonToWireText(literal, &pos, text);
}

bool PageCodec::Count(int depth, Budget* budget) {
  // Depth and count limits: an object graph that refers to itself many times
  // would otherwise unfold without end. Past a limit the whole value is refused.
  if (budget->error) return false;
  if (depth > wire::kMaxValueDepth) {
    Fail(budget, wire::kValueTooDeep);
    return false;
  }
  // Pre-decrement: with 1 value left, the next value passes (leaving 0) and the one after it fails
  // (-1).
  if (--budget->values < 0) {
    Fail(budget, wire::kTooManyValues);
    return false;
  }
  return true;
}

WireValue PageCodec::ToWire(JSCValue* value, int depth, Budget* budget) {
  if (!Count(depth, budget)) return WireValue::Undefined();
  if (jsc_value_is_undefined(value)) return WireValue::Undefined();
  if (jsc_value_is_null(value)) return WireValue::Null();
  if (jsc_value_is_boolean(value)) return WireValue::Bool(jsc_value_to_boolean(value));
  if (jsc_value_is_number(value)) return WireValue::Number(jsc_value_to_double(value));
  if (jsc_value_is_string(value)) {
    std::string text;
    // A string that cannot become JSON is refused as too large.
    if (!StringToWire(value, &text)) return Fail(budget, wire::kFrameTooLarge);
    if (!Spend(budget, text.size())) return WireValue::Undefined();
    return WireValue::String(std::move(text));
  }
  if (!jsc_value_is_object(value)) return WireValue::Undefined();  // symbols, big integers

  JSCValue* kind = Helper("classify", {value});
  // The classify result selects the case: a positive number is a host id, -1 is the global object,
  // anything else is a page value.
  int32_t host_id = jsc_value_to_int32(kind);
  g_object_unref(kind);
  bool is_function = jsc_value_is_function(value);
  if (host_id > 0) {
    // Host functions and host objects share one id space; jsc_value_is_function picks the wire
    // type.
    return WireValue::Reference(
        is_function ? WireValue::Type::kHostFunction : WireValue::Type::kHostObject,
        static_cast<uint32_t>(host_id));
  }
  if (host_id == -1) return WireValue::Reference(WireValue::Type::kGlobal, 0);
  if (is_function) {
    JSCValue* id = Helper("keepFunction", {value});
    // The helper keeps the page function and returns an id; the host later names it by that id
    // when it calls or releases it.
    uint32_t function_id = static_cast<uint32_t>(jsc_value_to_int32(id));
    g_object_unref(id);
    return WireValue::Reference(WireValue::Type::kPageFunction, function_id);
  }
  // Arrays are tested before other objects, so they keep their order and length instead of
  // crossing as keyed entries.
  if (jsc_value_is_array(value)) return ArrayToWire(value, depth, budget);
  return ObjectToWire(value, depth, budget);
}

bool PageCodec::Spend(Budget* budget, size_t bytes) {
  if (bytes > budget->bytes) {
    Fail(budget, wire::kFrameTooLarge);
    return false;
  }
  budget->bytes -= bytes;
  return true;
}

WireValue PageCodec::ArrayToWire(JSCValue* value, int depth, Budget* budget) {
  JSCValue* length_value = jsc_value_object_get_property(value, "length");
  double length = jsc_value_to_double(length_value);
  g_object_unref(length_value);
  // Both limits are checked before any item is read. Example: length 5 with 3 values left in the
  // budget fails with kTooManyValues.
  if (length > wire::kMaxArrayItems) return Fail(budget, wire::kArrayTooLong);
  if (length > budget->values) return Fail(budget, wire::kTooManyValues);
  // A negative or NaN length gives 0 items.
  uint32_t count = length > 0 ? static_cast<uint32_t>(length) : 0;
  std::vector<WireValue> items;
  items.reserve(count);
  JSCValue* count_value = jsc_value_new_number(context_, count);
  FlatList list(Helper("items", {value, count_value}));
  g_object_unref(count_value);
  // An exception from the items helper is dropped; an unreadable list then crosses as an empty
  // array.
  jsc_context_clear_exception(context_);
  if (list.Read(this)) {
    wire::FlatValueReader reader(list.text);
    // Stops at the declared count, at the end of the text or at the first error, so the result may
    // be shorter than the length.
    while (items.size() < count && !reader.AtEnd() && !budget->error) {
      items.push_back(NextFlatValue(&reader, &list, depth + 1, budget));
    }
  }
  return WireValue::Array(std::move(items));
}

WireValue PageCodec::ObjectToWire(JSCValue* value, int depth, Budget* budget) {
  // A Date crosses as its time value, so that the host can tell it from a number.
  JSCValue* time = Helper("dateValue", {value});
  // The helper yields a number only for a Date; for anything else it gives a non-number.
  bool is_date = jsc_value_is_number(time);
  double milliseconds = is_date ? jsc_value_to_double(time) : 0;
  g_object_unref(time);
  if (is_date) return WireValue::Date(milliseconds);
  // bridge.js lists the enumerable keys and their values as one JSON text
  // (every key and string crosses exactly), a throwing getter giving
  // undefined; it stops past the values this message may still carry.
  JSCValue* limit = jsc_value_new_number(context_, budget->values);
  FlatList list(Helper("entries", {value, limit}));
  g_object_unref(limit);
  // Read before clearing, so that a throwing object can be told apart from a list that went over
  // the limit.
  bool threw = jsc_context_get_exception(context_) != nullptr;
  jsc_context_clear_exception(context_);
  WireValue object;
  object.type = WireValue::Type::kObject;
  if (!list.Read(this)) {
    // An object whose keys cannot be listed (a throwing proxy) crosses empty.
    return threw ? object : Fail(budget, wire::kTooManyValues);
  }
  object.props.reserve(list.count);
  wire::FlatValueReader reader(list.text);
  std::string key;
  while (!reader.AtEnd() && !budget->error) {
    // Key bytes are spent too; a bad key or an exhausted budget stops the loop and keeps the
    // entries read so far.
    if (!reader.ReadKey(&key) || !Spend(budget, key.size())) break;
    WireValue item = NextFlatValue(&reader, &list, depth + 1, budget);
    object.props.push_back(WireProperty{std::move(key), 0, std::move(item)});
  }
  return object;
}

PageCodec::FlatList::~FlatList() {
  if (objects) g_object_unref(objects);
  if (result) g_object_unref(result);
}

bool PageCodec::FlatList::Read(PageCodec* codec) {
  // A result that is not an array fails before objects is set, so the destructor has only result
  // to release.
  if (!jsc_value_is_array(result)) return false;
  JSCValue* json = jsc_value_object_get_property_at_index(result, 0);
  objects = jsc_value_object_get_property_at_index(result, 1);
  JSCValue* length = jsc_value_object_get_property_at_index(result, 2);
  bool ok = jsc_value_is_string(json) && jsc_value_is_array(objects) && jsc_value_is_number(length);
  if (ok) {
    text = TakeString(jsc_value_to_string(json));
    // Clamped to [0, kMaxValuesPerMessage]; it serves only as a reserve size.
    count = static_cast<uint32_t>(
        std::clamp(jsc_value_to_double(length), 0.0, double{wire::kMaxValuesPerMessage}));
  }
  g_object_unref(length);
  g_object_unref(json);
  jsc_context_clear_exception(codec->context_);
  return ok;
}

WireValue PageCodec::NextFlatValue(wire::FlatValueReader* reader, FlatList* list, int depth,
                                   Budget* budget) {
  WireValue value;
  bool is_object = false;
  // Unreadable flat text gives undefined for this item.
  if (!reader->ReadValue(&value, &is_object)) return WireValue::Undefined();
  if (is_object) {
    // Object markers in the text match the side array in order; next_object moves one place for
    // each marker.
    JSCValue* object = jsc_value_object_get_property_at_index(list->objects, list->next_object++);
    // ToWire counts the object itself against the budget, so it is not counted again here.
    value = ToWire(object, depth, budget);
    g_object_unref(object);
    jsc_context_clear_exception(context_);
    return value;
  }
  // A plain value counts and spends as ToWire() would count and spend it.
  if (!Count(depth, budget)) return WireValue::Undefined();
  if (value.type == WireValue::Type::kString && !Spend(budget, value.text.size())) {
    return WireValue::Undefined();
  }
  return value;
}

JSCValue* PageCodec::NewString(const std::string& text) {
  // Valid UTF-8 goes through bytes; anything else is rebuilt from its JSON spelling.
  if (!wire::IsUtf8Text(text)) {
    // Unpaired surrogates: JSON can spell them, UTF-8 cannot.
    std::string json = wire::WireTextToJson(text);
    return jsc_value_new_from_json(context_, json.c_str());
  }
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  JSCValue* string = jsc_value_new_string_from_bytes(context_, bytes);
  g_bytes_unref(bytes);
  return string;
}

JSCValue* PageCodec::FromWire(const WireValue& value, int depth) {
  // Past the depth limit the subtree becomes undefined; inbound conversion records no error.
  if (depth > wire::kMaxValueDepth) return jsc_value_new_undefined(context_);
  switch (value.type) {
    case WireValue::Type::kNull:
      return jsc_value_new_null(context_);
    case WireValue::Type::kFalse:
    case WireValue::Type::kTrue:
      return jsc_value_new_boolean(context_, value.bool_value());
    case WireValue::Type::kInt:
    case WireValue::Type::kDouble:
      return jsc_value_new_number(context_, value.number());
    case WireValue::Type::kString:
      return NewString(value.text);
    case WireValue::Type::kArray: {
      JSCValue* array = jsc_value_new_array(context_, G_TYPE_NONE);
      for (size_t i = 0; i < value.items.size(); ++i) {
        JSCValue* item = FromWire(value.items[i], depth + 1);
        jsc_value_object_set_property_at_index(array, i, item);
        g_object_unref(item);
      }
      return array;
    }
    case WireValue::Type::kObject:
    // Plain objects and host objects are built by the same routine; an id of 0 marks a plain
    // object.
    case WireValue::Type::kHostObject:
      return HostObjectFromWire(value, depth);
    case WireValue::Type::kHostFunction: {
      JSCValue* id = jsc_value_new_number(context_, value.id);
      JSCValue* name = NewString(value.text);
      // The helper builds the page-side function for host function `value.id`, with the given
      // name.
      JSCValue* function = Helper("hostFunction", {id, name});
      g_object_unref(id);
      g_object_unref(name);
      return function;
    }
    case WireValue::Type::kPageFunction: {
      JSCValue* id = jsc_value_new_number(context_, value.id);
      // The helper resolves a page function kept earlier by keepFunction from its id.
      JSCValue* function = Helper("functionById", {id});
      g_object_unref(id);
      return function;
    }
    case WireValue::Type::kDate: {
      JSCValue* milliseconds = jsc_value_new_number(context_, value.double_value);
      JSCValue* date = Helper("makeDate", {milliseconds});
      g_object_unref(milliseconds);
      return date;
    }
    case WireValue::Type::kGlobal:
      // A new reference to the global object, since the caller owns the returned value.
      return JSC_VALUE(g_object_ref(global_));
    default:
      return jsc_value_new_undefined(context_);
  }
}

JSCValue* PageCodec::HostObjectFromWire(const WireValue& value, int depth) {
  JSCValue* id = jsc_value_new_number(context_, value.id);
  // An object with id 0 has no identity: each one is built fresh and never remembered.
  if (value.id) {
    JSCValue* known = Helper("lookup", {id});
    // A known id returns the object built before, so one host object stays one page object; the
    // properties in this message are not applied to it.
    if (!jsc_value_is_undefined(known)) {
      g_object_unref(id);
      return known;
    }
    g_object_unref(known);
  }
  JSCValue* object = jsc_value_new_object(context_, nullptr, nullptr);
  // Remembered before its properties are filled, so a nested reference to the same id inside them
  // resolves to this object.
  if (value.id) g_object_unref(Helper("remember", {id, object}));
  for (const WireProperty& property : value.props) {
    bool read_only = property.flags & wire::kReadOnly;
    if (property.flags & wire::kAccessor) {
      // Accessors need an id for the host to resolve them, so on a plain object they are skipped.
      if (!value.id) continue;
      JSCValue* key = NewString(property.key);
      JSCValue* ro = jsc_value_new_boolean(context_, read_only);
      g_object_unref(Helper("defineAccessor", {object, id, key, ro}));
      g_object_unref(key);
      g_object_unref(ro);
      continue;
    }
    JSCValue* item = FromWire(property.value, depth + 1);
    // Keys that a C string can carry use the direct API; other keys go through the defineData
    // helper.
    if (wire::IsPlainText(property.key)) {
      auto flags = static_cast<JSCValuePropertyFlags>(
          JSC_VALUE_PROPERTY_ENUMERABLE | (read_only ? 0 : JSC_VALUE_PROPERTY_WRITABLE));
      jsc_value_object_define_property_data(object, property.key.c_str(), flags, item);
    } else {
      // A key a C string cannot carry.
      JSCValue* key = NewString(property.key);
      JSCValue* ro = jsc_value_new_boolean(context_, read_only);
      g_object_unref(Helper("defineData", {object, key, ro, item}));
      g_object_unref(key);
      g_object_unref(ro);
    }
    g_object_unref(item);
  }
  // Exceptions from any helper during the build are cleared once here, so the caller starts with
  // none pending.
  jsc_context_clear_exception(context_);
  g_object_unref(id);
  return object;
}

}  // namespace nimbral
