#include "bridge/page/PageContext.h"

#include <algorithm>
#include <string>
#include <utility>

#include "bridge/page/BridgeScript.h"
#include "bridge/protocol/FlatValueReader.h"
#include "bridge/protocol/WireText.h"

namespace nimbral {

using wire::CallResult;
using wire::MessageType;
using wire::ReplyStatus;
using wire::WireProperty;
using wire::WireValue;

namespace {

// What a native function of the bridge holds: where to find its context.
struct NativeHandle {
  PageContextLookup* lookup;
  uint32_t context_id;
};

void DeleteNativeHandle(gpointer handle) { delete static_cast<NativeHandle*>(handle); }

JSCValue* Undefined() { return jsc_value_new_undefined(jsc_context_get_current()); }

std::string TakeString(char* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

}  // namespace

PageContext::PageContext(wire::Channel* channel, PageContextLookup* lookup, uint32_t id,
                         JSCContext* context)
    : channel_(channel), lookup_(lookup), id_(id), context_(JSC_CONTEXT(g_object_ref(context))) {
  global_ = jsc_context_get_global_object(context_);
  JSCValue* factory =
      jsc_context_evaluate_with_source_uri(context_, kBridgeScript, -1, "nimbral://bridge.js", 1);
  JSCValue* exec = NewFunction("exec", G_CALLBACK(&PageContext::OnExecute));
  JSCValue* get = NewFunction("get", G_CALLBACK(&PageContext::OnGet));
  JSCValue* set = NewFunction("set", G_CALLBACK(&PageContext::OnSet));
  JSCValue* release = NewFunction("release", G_CALLBACK(&PageContext::OnRelease));
  JSCValue* host_waiting = NewFunction("hostWaiting", G_CALLBACK(&PageContext::OnHostWaiting));
  JSCValue* dialog = NewFunction("dialog", G_CALLBACK(&PageContext::OnDialog));
  JSCValue* waits_for_ui = NewFunction("waitsForUi", G_CALLBACK(&PageContext::OnWaitsForUi));
  JSCValue* await_ui = NewFunction("awaitUi", G_CALLBACK(&PageContext::OnAwaitUi));
  JSCValue* args[] = {exec, get, set, release, host_waiting, dialog, waits_for_ui, await_ui};
  helpers_ = jsc_value_function_callv(factory, G_N_ELEMENTS(args), args);
  jsc_context_clear_exception(context_);
  for (JSCValue* arg : args) g_object_unref(arg);
  g_object_unref(factory);
}

PageContext::~PageContext() {
  // A run of listeners in this context may still be on the stack: it stops.
  JSCValue* ended = jsc_value_new_boolean(context_, TRUE);
  jsc_value_object_set_property(helpers_, "ended", ended);
  g_object_unref(ended);
  g_clear_object(&helpers_);
  g_clear_object(&global_);
  g_object_unref(context_);
}

JSCValue* PageContext::NewFunction(const char* name, GCallback callback) {
  return jsc_value_new_function_variadic(context_, name, callback, new NativeHandle{lookup_, id_},
                                         &DeleteNativeHandle, JSC_TYPE_VALUE);
}

PageContext* PageContext::FromCallback(gpointer handle) {
  auto* native = static_cast<NativeHandle*>(handle);
  return native->lookup->FindContext(native->context_id);
}

JSCValue* PageContext::Helper(const char* name, std::vector<JSCValue*> args) {
  JSCValue* result = jsc_value_object_invoke_methodv(helpers_, name, args.size(), args.data());
  return result ? result : jsc_value_new_undefined(context_);
}

bool PageContext::TakeException(std::string* text) {
  JSCException* exception = jsc_context_get_exception(context_);
  if (!exception) return false;
  const char* message = jsc_exception_get_message(exception);
  *text = message ? message : "exception";
  jsc_context_clear_exception(context_);
  return true;
}

// Calls from page script into the host ------------------------------------------

JSCValue* PageContext::Throw(const char* text) {
  jsc_context_throw(context_, text);
  return jsc_value_new_undefined(context_);
}

JSCValue* PageContext::TakeResult(const CallResult& result) {
  if (result.outcome == CallResult::Outcome::kTooLarge) return Throw(wire::kFrameTooLarge);
  if (result.outcome == CallResult::Outcome::kReplied) {
    if (result.status == ReplyStatus::kOk) return FromWire(result.value, 0);
    if (result.status == ReplyStatus::kException) {
      jsc_context_throw(context_, result.value.text.c_str());
    }
  }
  return jsc_value_new_undefined(context_);
}

JSCValue* PageContext::OnExecute(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  if (args->len < 2) return jsc_value_new_undefined(self->context_);
  uint32_t object_id = static_cast<uint32_t>(jsc_value_to_int32(JSC_VALUE(args->pdata[0])));
  std::vector<WireValue> arguments;
  arguments.reserve(args->len - 2);
  Conversion conversion;
  for (guint i = 2; i < args->len && !conversion.error; ++i) {
    arguments.push_back(self->ToWire(JSC_VALUE(args->pdata[i]), 0, &conversion));
  }
  if (conversion.error) return self->Throw(conversion.error);
  // The receiver crosses only as one of the host's own objects.
  uint32_t this_id = static_cast<uint32_t>(jsc_value_to_int32(JSC_VALUE(args->pdata[1])));
  WireValue receiver = this_id ? WireValue::Reference(WireValue::Type::kHostObject, this_id)
                               : WireValue::Undefined();
  wire::msg::Execute execute;
  execute.context_id = self->id_;
  execute.object_id = object_id;
  execute.this_value = std::move(receiver);
  execute.arguments = WireValue::Array(std::move(arguments));
  CallResult result = self->channel_->Call(std::move(execute));
  return self->TakeResult(result);
}

JSCValue* PageContext::OnGet(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  if (args->len < 2) return jsc_value_new_undefined(self->context_);
  uint32_t object_id = static_cast<uint32_t>(jsc_value_to_int32(JSC_VALUE(args->pdata[0])));
  std::string name = TakeString(jsc_value_to_string(JSC_VALUE(args->pdata[1])));
  wire::msg::Get get;
  get.context_id = self->id_;
  get.object_id = object_id;
  get.property_name = std::move(name);
  CallResult result = self->channel_->Call(std::move(get));
  return self->TakeResult(result);
}

JSCValue* PageContext::OnSet(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  if (args->len < 3) return jsc_value_new_undefined(self->context_);
  uint32_t object_id = static_cast<uint32_t>(jsc_value_to_int32(JSC_VALUE(args->pdata[0])));
  std::string name = TakeString(jsc_value_to_string(JSC_VALUE(args->pdata[1])));
  Conversion conversion;
  WireValue value = self->ToWire(JSC_VALUE(args->pdata[2]), 0, &conversion);
  if (conversion.error) return self->Throw(conversion.error);
  wire::msg::Set set;
  set.context_id = self->id_;
  set.object_id = object_id;
  set.property_name = std::move(name);
  set.value = std::move(value);
  CallResult result = self->channel_->Call(std::move(set));
  JSCValue* ignored = self->TakeResult(result);
  g_object_unref(ignored);
  return jsc_value_new_undefined(self->context_);
}

JSCValue* PageContext::OnRelease(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  if (args->len >= 1) {
    uint32_t object_id = static_cast<uint32_t>(jsc_value_to_int32(JSC_VALUE(args->pdata[0])));
    wire::msg::ReleaseObject release;
    release.context_id = self->id_;
    release.object_id = object_id;
    self->channel_->Post(std::move(release));
  }
  return jsc_value_new_undefined(self->context_);
}

JSCValue* PageContext::OnHostWaiting(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  return jsc_value_new_boolean(self->context_, self->channel_->serving_request());
}

JSCValue* PageContext::OnWaitsForUi(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  bool waits = args->len >= 1 && jsc_value_to_boolean(JSC_VALUE(args->pdata[0]));
  wire::msg::WaitsForUi notice;
  notice.waits = waits;
  self->channel_->Post(std::move(notice));
  return jsc_value_new_undefined(self->context_);
}

JSCValue* PageContext::OnAwaitUi(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  if (args->len >= 1 && self->channel_->serving_request()) {
    bool begins = jsc_value_to_boolean(JSC_VALUE(args->pdata[0]));
    wire::msg::AwaitUi notice;
    notice.context_id = WireValue::Id(self->id_);
    notice.begins = begins;
    self->channel_->Post(std::move(notice));
  }
  return jsc_value_new_undefined(self->context_);
}

JSCValue* PageContext::OnDialog(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  if (args->len < 3 || !self->channel_->serving_request()) return Undefined();
  int32_t kind = jsc_value_to_int32(JSC_VALUE(args->pdata[0]));
  std::string message = TakeString(jsc_value_to_string(JSC_VALUE(args->pdata[1])));
  std::string value = TakeString(jsc_value_to_string(JSC_VALUE(args->pdata[2])));
  wire::msg::RunDialog dialog;
  dialog.context_id = self->id_;
  dialog.kind = kind;
  dialog.message = std::move(message);
  dialog.default_text = std::move(value);
  CallResult result = self->channel_->Call(std::move(dialog));
  if (result.outcome != CallResult::Outcome::kReplied || result.status != ReplyStatus::kOk) {
    return Undefined();
  }
  JSCValue* answer = self->FromWire(result.value, 0);
  GPtrArray* items = g_ptr_array_new();
  g_ptr_array_add(items, answer);
  JSCValue* array = jsc_value_new_array_from_garray(self->context_, items);
  g_ptr_array_unref(items);
  g_object_unref(answer);
  return array;
}

// Calls from the host into page script ---------------------------------------------

void PageContext::CallFunction(const wire::msg::CallFunction& message,
                               std::vector<WireValue>* reply) {
  JSCValue* id = jsc_value_new_number(context_, message.function_id);
  JSCValue* function = Helper("functionById", {id});
  g_object_unref(id);
  if (!jsc_value_is_function(function)) {
    g_object_unref(function);
    return SetReply(reply, ReplyStatus::kGone, WireValue::Undefined());
  }
  std::vector<JSCValue*> args;
  for (const WireValue& item : message.arguments.items) args.push_back(FromWire(item, 0));
  jsc_context_clear_exception(context_);
  JSCValue* result = jsc_value_function_callv(function, args.size(), args.data());
  for (JSCValue* arg : args) g_object_unref(arg);
  g_object_unref(function);
  std::string exception;
  if (TakeException(&exception)) {
    SetReply(reply, ReplyStatus::kException, WireValue::String(exception));
  } else {
    ReplyWithValue(result, reply);
  }
  if (result) g_object_unref(result);
}

bool PageContext::CallListeners(const wire::msg::CallListeners& message,
                                std::vector<WireValue>* reply) {
  // A listener may end this context (and delete this object): look it up again
  // after each one.
  PageContextLookup* lookup = lookup_;
  uint32_t id = id_;
  const int32_t stop_mask = message.stop_mask;
  const WireValue& arguments = message.arguments;
  if (AllPlain(arguments.items)) {
    // The same plain arguments serve every listener: the run stays in script.
    std::vector<WireValue> results;
    bool alive = CallListenersInScript(message.function_ids, arguments, stop_mask, &results);
    SetReply(reply, ReplyStatus::kOk, WireValue::Array(std::move(results)));
    return alive;
  }
  std::vector<WireValue> results;
  bool alive = true;
  for (const WireValue& function_id : message.function_ids.items) {
    int32_t result = function_id.is_id() ? CallListener(function_id.as_id(), arguments.items) : 0;
    results.push_back(WireValue::Int(result));
    alive = lookup->FindContext(id) == this;
    if (!alive || (result & stop_mask)) break;
  }
  SetReply(reply, ReplyStatus::kOk, WireValue::Array(std::move(results)));
  return alive;
}

bool PageContext::AllPlain(const std::vector<WireValue>& values) {
  for (const WireValue& value : values) {
    if (value.type > WireValue::Type::kString) return false;  // arrays, objects, references, dates
  }
  return true;
}

bool PageContext::CallListenersInScript(const WireValue& ids, const WireValue& arguments,
                                        int32_t stop_mask, std::vector<WireValue>* results) {
  PageContextLookup* lookup = lookup_;
  uint32_t id = id_;
  JSCValue* id_array = FromWire(ids, 0);
  JSCValue* argument_array = FromWire(arguments, 0);
  JSCValue* mask = jsc_value_new_number(context_, stop_mask);
  JSCValue* answer = Helper("callListeners", {id_array, argument_array, mask});
  g_object_unref(mask);
  g_object_unref(argument_array);
  g_object_unref(id_array);
  if (lookup->FindContext(id) != this) {
    // A listener ended this context (and this object): nothing more is read.
    g_object_unref(answer);
    return false;
  }
  jsc_context_clear_exception(context_);
  // Only whole numbers count; the answer is read as any page value would be.
  Conversion conversion;
  WireValue converted = ToWire(answer, 0, &conversion);
  g_object_unref(answer);
  for (const WireValue& item : converted.items) {
    results->push_back(WireValue::Int(item.type == WireValue::Type::kInt ? item.int_value : 0));
  }
  return true;
}

int32_t PageContext::CallListener(uint32_t function_id, const std::vector<WireValue>& arguments) {
  JSCValue* id = jsc_value_new_number(context_, function_id);
  JSCValue* function = Helper("functionById", {id});
  g_object_unref(id);
  if (!jsc_value_is_function(function)) {
    g_object_unref(function);
    return 0;
  }
  // Each listener gets its own copies of the arguments, as separate calls would.
  std::vector<JSCValue*> args;
  for (const WireValue& item : arguments) args.push_back(FromWire(item, 0));
  jsc_context_clear_exception(context_);
  JSCValue* value = jsc_value_function_callv(function, args.size(), args.data());
  for (JSCValue* arg : args) g_object_unref(arg);
  g_object_unref(function);
  std::string exception;
  bool threw = TakeException(&exception);
  int32_t result = 0;
  if (!threw && value && jsc_value_is_number(value)) {
    WireValue number = WireValue::Number(jsc_value_to_double(value));
    if (number.type == WireValue::Type::kInt) result = number.int_value;
  }
  if (value) g_object_unref(value);
  return result;
}

void PageContext::GlobalHas(const wire::msg::GlobalHas& message, std::vector<WireValue>* reply) {
  bool has = jsc_value_object_has_property(global_, message.property_name.c_str());
  SetReply(reply, ReplyStatus::kOk, WireValue::Bool(has));
}

void PageContext::GlobalGet(const wire::msg::GlobalGet& message, std::vector<WireValue>* reply) {
  JSCValue* value = jsc_value_object_get_property(global_, message.property_name.c_str());
  std::string exception;
  if (TakeException(&exception)) {
    SetReply(reply, ReplyStatus::kException, WireValue::String(exception));
  } else {
    ReplyWithValue(value, reply);
  }
  if (value) g_object_unref(value);
}

void PageContext::GlobalSet(const wire::msg::GlobalSet& message, std::vector<WireValue>* reply) {
  bool set = DefineGlobal(message.property_name, message.value, message.read_only);
  SetReply(reply, ReplyStatus::kOk, WireValue::Bool(set));
}

void PageContext::GlobalDefine(const wire::msg::GlobalDefine& message) {
  if (jsc_value_object_has_property(global_, message.property_name.c_str())) return;
  DefineGlobal(message.property_name, message.value, message.read_only);
}

bool PageContext::DefineGlobal(const std::string& name, const WireValue& wire_value,
                               bool read_only) {
  JSCValue* value = FromWire(wire_value, 0);
  auto flags = static_cast<JSCValuePropertyFlags>(JSC_VALUE_PROPERTY_ENUMERABLE |
                                                  (read_only ? 0 : JSC_VALUE_PROPERTY_WRITABLE));
  jsc_value_object_define_property_data(global_, name.c_str(), flags, value);
  g_object_unref(value);
  std::string exception;
  return !TakeException(&exception);
}

void PageContext::ReleaseFunction(uint32_t function_id) {
  JSCValue* id = jsc_value_new_number(context_, function_id);
  g_object_unref(Helper("releaseFunction", {id}));
  g_object_unref(id);
}

// Value conversion ------------------------------------------------------------------

void PageContext::ReplyWithValue(JSCValue* value, std::vector<WireValue>* reply) {
  Conversion conversion;
  WireValue converted = value ? ToWire(value, 0, &conversion) : WireValue::Undefined();
  if (conversion.error) {
    return SetReply(reply, ReplyStatus::kException, WireValue::String(conversion.error));
  }
  SetReply(reply, ReplyStatus::kOk, std::move(converted));
}

WireValue PageContext::Fail(Conversion* conversion, const char* error) {
  if (!conversion->error) conversion->error = error;
  return WireValue::Undefined();
}

bool PageContext::StringToWire(JSCValue* value, std::string* text) {
  // JSON keeps every code unit (NUL and unpaired surrogates are escaped); a
  // plain C string would end at a NUL or be dropped at a lone surrogate.
  char* json = jsc_value_to_json(value, 0);
  if (!json) return false;
  std::string literal = TakeString(json);
  size_t pos = 0;
  return wire::JsonToWireText(literal, &pos, text);
}

bool PageContext::Count(int depth, Conversion* conversion) {
  // Depth and count limits: an object graph that refers to itself many times
  // would otherwise unfold without end. Past a limit the whole value is refused.
  if (conversion->error) return false;
  if (depth > wire::kMaxValueDepth) {
    Fail(conversion, wire::kValueTooDeep);
    return false;
  }
  if (--conversion->values < 0) {
    Fail(conversion, wire::kTooManyValues);
    return false;
  }
  return true;
}

WireValue PageContext::ToWire(JSCValue* value, int depth, Conversion* conversion) {
  if (!Count(depth, conversion)) return WireValue::Undefined();
  if (jsc_value_is_undefined(value)) return WireValue::Undefined();
  if (jsc_value_is_null(value)) return WireValue::Null();
  if (jsc_value_is_boolean(value)) return WireValue::Bool(jsc_value_to_boolean(value));
  if (jsc_value_is_number(value)) return WireValue::Number(jsc_value_to_double(value));
  if (jsc_value_is_string(value)) {
    std::string text;
    if (!StringToWire(value, &text)) return Fail(conversion, wire::kFrameTooLarge);
    if (!Spend(conversion, text.size())) return WireValue::Undefined();
    return WireValue::String(std::move(text));
  }
  if (!jsc_value_is_object(value)) return WireValue::Undefined();  // symbols, big integers

  JSCValue* kind = Helper("classify", {value});
  int32_t host_id = jsc_value_to_int32(kind);
  g_object_unref(kind);
  bool is_function = jsc_value_is_function(value);
  if (host_id > 0) {
    return WireValue::Reference(
        is_function ? WireValue::Type::kHostFunction : WireValue::Type::kHostObject,
        static_cast<uint32_t>(host_id));
  }
  if (host_id == -1) return WireValue::Reference(WireValue::Type::kGlobal, 0);
  if (is_function) {
    JSCValue* id = Helper("keepFunction", {value});
    uint32_t function_id = static_cast<uint32_t>(jsc_value_to_int32(id));
    g_object_unref(id);
    return WireValue::Reference(WireValue::Type::kPageFunction, function_id);
  }
  if (jsc_value_is_array(value)) return ArrayToWire(value, depth, conversion);
  return ObjectToWire(value, depth, conversion);
}

bool PageContext::Spend(Conversion* conversion, size_t bytes) {
  if (bytes > conversion->bytes) {
    Fail(conversion, wire::kFrameTooLarge);
    return false;
  }
  conversion->bytes -= bytes;
  return true;
}

WireValue PageContext::ArrayToWire(JSCValue* value, int depth, Conversion* conversion) {
  JSCValue* length_value = jsc_value_object_get_property(value, "length");
  double length = jsc_value_to_double(length_value);
  g_object_unref(length_value);
  if (length > wire::kMaxArrayItems) return Fail(conversion, wire::kArrayTooLong);
  if (length > conversion->values) return Fail(conversion, wire::kTooManyValues);
  uint32_t count = length > 0 ? static_cast<uint32_t>(length) : 0;
  std::vector<WireValue> items;
  items.reserve(count);
  JSCValue* count_value = jsc_value_new_number(context_, count);
  FlatList list(Helper("items", {value, count_value}));
  g_object_unref(count_value);
  jsc_context_clear_exception(context_);
  if (list.Read(this)) {
    wire::FlatValueReader reader(list.text);
    while (items.size() < count && !reader.AtEnd() && !conversion->error) {
      items.push_back(NextFlatValue(&reader, &list, depth + 1, conversion));
    }
  }
  return WireValue::Array(std::move(items));
}

WireValue PageContext::ObjectToWire(JSCValue* value, int depth, Conversion* conversion) {
  // A Date crosses as its time value, so that the host can tell it from a number.
  JSCValue* time = Helper("dateValue", {value});
  bool is_date = jsc_value_is_number(time);
  double milliseconds = is_date ? jsc_value_to_double(time) : 0;
  g_object_unref(time);
  if (is_date) return WireValue::Date(milliseconds);
  // bridge.js lists the enumerable keys and their values as one JSON text
  // (every key and string crosses exactly), a throwing getter giving
  // undefined; it stops past the values this message may still carry.
  JSCValue* limit = jsc_value_new_number(context_, conversion->values);
  FlatList list(Helper("entries", {value, limit}));
  g_object_unref(limit);
  bool threw = jsc_context_get_exception(context_) != nullptr;
  jsc_context_clear_exception(context_);
  WireValue object;
  object.type = WireValue::Type::kObject;
  if (!list.Read(this)) {
    // An object whose keys cannot be listed (a throwing proxy) crosses empty.
    return threw ? object : Fail(conversion, wire::kTooManyValues);
  }
  object.props.reserve(list.count);
  wire::FlatValueReader reader(list.text);
  std::string key;
  while (!reader.AtEnd() && !conversion->error) {
    if (!reader.ReadKey(&key) || !Spend(conversion, key.size())) break;
    WireValue item = NextFlatValue(&reader, &list, depth + 1, conversion);
    object.props.push_back(WireProperty{std::move(key), 0, std::move(item)});
  }
  return object;
}

PageContext::FlatList::~FlatList() {
  if (objects) g_object_unref(objects);
  if (result) g_object_unref(result);
}

bool PageContext::FlatList::Read(PageContext* page) {
  if (!jsc_value_is_array(result)) return false;
  JSCValue* json = jsc_value_object_get_property_at_index(result, 0);
  objects = jsc_value_object_get_property_at_index(result, 1);
  JSCValue* length = jsc_value_object_get_property_at_index(result, 2);
  bool ok = jsc_value_is_string(json) && jsc_value_is_array(objects) && jsc_value_is_number(length);
  if (ok) {
    text = TakeString(jsc_value_to_string(json));
    count = static_cast<uint32_t>(
        std::clamp(jsc_value_to_double(length), 0.0, double{wire::kMaxValuesPerMessage}));
  }
  g_object_unref(length);
  g_object_unref(json);
  jsc_context_clear_exception(page->context_);
  return ok;
}

WireValue PageContext::NextFlatValue(wire::FlatValueReader* reader, FlatList* list, int depth,
                                     Conversion* conversion) {
  WireValue value;
  bool is_object = false;
  if (!reader->ReadValue(&value, &is_object)) return WireValue::Undefined();
  if (is_object) {
    JSCValue* object = jsc_value_object_get_property_at_index(list->objects, list->next_object++);
    value = ToWire(object, depth, conversion);
    g_object_unref(object);
    jsc_context_clear_exception(context_);
    return value;
  }
  // A plain value counts and spends as ToWire() would count and spend it.
  if (!Count(depth, conversion)) return WireValue::Undefined();
  if (value.type == WireValue::Type::kString && !Spend(conversion, value.text.size())) {
    return WireValue::Undefined();
  }
  return value;
}

JSCValue* PageContext::NewString(const std::string& text) {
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

JSCValue* PageContext::FromWire(const WireValue& value, int depth) {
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
    case WireValue::Type::kHostObject:
      return HostObjectFromWire(value, depth);
    case WireValue::Type::kHostFunction: {
      JSCValue* id = jsc_value_new_number(context_, value.id);
      JSCValue* name = NewString(value.text);
      JSCValue* function = Helper("hostFunction", {id, name});
      g_object_unref(id);
      g_object_unref(name);
      return function;
    }
    case WireValue::Type::kPageFunction: {
      JSCValue* id = jsc_value_new_number(context_, value.id);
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
      return JSC_VALUE(g_object_ref(global_));
    default:
      return jsc_value_new_undefined(context_);
  }
}

JSCValue* PageContext::HostObjectFromWire(const WireValue& value, int depth) {
  JSCValue* id = jsc_value_new_number(context_, value.id);
  if (value.id) {
    JSCValue* known = Helper("lookup", {id});
    if (!jsc_value_is_undefined(known)) {
      g_object_unref(id);
      return known;
    }
    g_object_unref(known);
  }
  JSCValue* object = jsc_value_new_object(context_, nullptr, nullptr);
  if (value.id) g_object_unref(Helper("remember", {id, object}));
  for (const WireProperty& property : value.props) {
    bool read_only = property.flags & wire::kReadOnly;
    if (property.flags & wire::kAccessor) {
      if (!value.id) continue;
      JSCValue* key = NewString(property.key);
      JSCValue* ro = jsc_value_new_boolean(context_, read_only);
      g_object_unref(Helper("defineAccessor", {object, id, key, ro}));
      g_object_unref(key);
      g_object_unref(ro);
      continue;
    }
    JSCValue* item = FromWire(property.value, depth + 1);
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
  jsc_context_clear_exception(context_);
  g_object_unref(id);
  return object;
}

}  // namespace nimbral
