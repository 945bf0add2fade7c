/*
 * Serves the host's requests inside one script context, using the codec for every value that
 * crosses and bridge.js helpers to find kept page functions by id. Function calls and global reads
 * turn a pending script exception into a kException reply and otherwise reply through the codec. A
 * run of listeners may end the context, which deletes this object, so those paths copy the members
 * they need into locals and ask the lookup whether the owner is still live before touching the
 * codec again.
 */
#include "bridge/page/PageDispatcher.h"

#include "bridge/page/PageContext.h"

#include <string>
#include <utility>

namespace nimbral {

using wire::ReplyStatus;
using wire::WireValue;

PageDispatcher::PageDispatcher(PageCodec* codec, PageContextLookup* lookup, uint32_t id,
                               const PageContext* owner)
    : codec_(codec), lookup_(lookup), id_(id), owner_(owner) {}

void PageDispatcher::CallFunction(const wire::msg::CallFunction& message,
                                  std::vector<WireValue>* reply) {
  // The id is passed as a script number to bridge.js's functionById helper.
  JSCValue* id = jsc_value_new_number(context(), message.function_id);
  JSCValue* function = codec_->Helper("functionById", {id});
  g_object_unref(id);
  if (!jsc_value_is_function(function)) {
    g_object_unref(function);
    // A released or unknown id is reported as kGone rather than as an exception.
    return SetReply(reply, ReplyStatus::kGone, WireValue::Undefined());
  }
  std::vector<JSCValue*> args;
  for (const WireValue& item : message.arguments.items) args.push_back(codec_->FromWire(item));
  // Cleared first so that TakeException sees only what this call threw.
  jsc_context_clear_exception(context());
  JSCValue* result = jsc_value_function_callv(function, args.size(), args.data());
  for (JSCValue* arg : args) g_object_unref(arg);
  g_object_unref(function);
  std::string exception;
  if (codec_->TakeException(&exception)) {
    SetReply(reply, ReplyStatus::kException, WireValue::String(exception));
  } else {
    // ReplyWithValue may still answer kException when the result passes a message limit.
    codec_->ReplyWithValue(result, reply);
  }
  if (result) g_object_unref(result);
}

bool PageDispatcher::CallListeners(const wire::msg::CallListeners& message,
                                   std::vector<WireValue>* reply) {
  // A listener may end this context (and delete this object with it): look it
  // up again after each one, and read no member once it has gone.
  PageContextLookup* lookup = lookup_;
  uint32_t id = id_;
  const PageContext* owner = owner_;
  const int32_t stop_mask = message.stop_mask;
  const WireValue& arguments = message.arguments;
  // Plain arguments convert the same way for every listener, so the whole run can happen in one
  // script call; otherwise each listener gets freshly converted arguments.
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
    // An item that is not an id counts as result 0 and calls nothing.
    int32_t result = function_id.is_id() ? CallListener(function_id.as_id(), arguments.items) : 0;
    results.push_back(WireValue::Int(result));
    // Compared with the owner pointer, because a context found under this id counts only if it is
    // this very object.
    alive = lookup->FindContext(id) == owner;
    // A result sharing a bit with stop_mask ends the run; e.g. mask 2 with results 0 then 2
    // replies [0, 2], and a third listener is not called.
    if (!alive || (result & stop_mask)) break;
  }
  SetReply(reply, ReplyStatus::kOk, WireValue::Array(std::move(results)));
  return alive;
}

bool PageDispatcher::AllPlain(const std::vector<WireValue>& values) {
  for (const WireValue& value : values) {
    // Depends on the order of WireValue::Type, with every plain type at or before kString.
    if (value.type > WireValue::Type::kString) return false;  // arrays, objects, references, dates
  }
  return true;
}

bool PageDispatcher::CallListenersInScript(const WireValue& ids, const WireValue& arguments,
                                           int32_t stop_mask, std::vector<WireValue>* results) {
  PageContextLookup* lookup = lookup_;
  uint32_t id = id_;
  const PageContext* owner = owner_;
  JSCValue* id_array = codec_->FromWire(ids);
  JSCValue* argument_array = codec_->FromWire(arguments);
  JSCValue* mask = jsc_value_new_number(context(), stop_mask);
  JSCValue* answer = codec_->Helper("callListeners", {id_array, argument_array, mask});
  g_object_unref(mask);
  g_object_unref(argument_array);
  g_object_unref(id_array);
  // Checked before any member is read, since codec_ would be dangling once the context has ended.
  if (lookup->FindContext(id) != owner) {
    // A listener ended this context (and this object): nothing more is read.
    g_object_unref(answer);
    return false;
  }
  // Exceptions the run left are dropped; the listeners' results come only from the answer.
  jsc_context_clear_exception(context());
  // Only whole numbers count; the answer is read as any page value would be.
  PageCodec::Budget budget;
  WireValue converted = codec_->ToWire(answer, &budget);
  g_object_unref(answer);
  for (const WireValue& item : converted.items) {
    // Each item that did not convert to an integer counts as 0; e.g. an answer [0, 1.5, 4] adds 0,
    // 0 and 4.
    results->push_back(WireValue::Int(item.type == WireValue::Type::kInt ? item.int_value : 0));
  }
  return true;
}

int32_t PageDispatcher::CallListener(uint32_t function_id,
                                     const std::vector<WireValue>& arguments) {
  JSCValue* id = jsc_value_new_number(context(), function_id);
  JSCValue* function = codec_->Helper("functionById", {id});
  g_object_unref(id);
  if (!jsc_value_is_function(function)) {
    g_object_unref(function);
    // Gone or not a function gives 0, the same as a listener that returned no usable number.
    return 0;
  }
  // Each listener gets its own copies of the arguments, as separate calls would.
  std::vector<JSCValue*> args;
  for (const WireValue& item : arguments) args.push_back(codec_->FromWire(item));
  jsc_context_clear_exception(context());
  JSCValue* value = jsc_value_function_callv(function, args.size(), args.data());
  for (JSCValue* arg : args) g_object_unref(arg);
  g_object_unref(function);
  std::string exception;
  bool threw = codec_->TakeException(&exception);
  int32_t result = 0;
  // A throw, a non-number or a fractional number gives 0; WireValue::Number marks whole values as
  // kInt, so 4 gives 4 while 2.5 gives 0.
  if (!threw && value && jsc_value_is_number(value)) {
    WireValue number = WireValue::Number(jsc_value_to_double(value));
    if (number.type == WireValue::Type::kInt) result = number.int_value;
  }
  if (value) g_object_unref(value);
  return result;
}

void PageDispatcher::GlobalHas(const wire::msg::GlobalHas& message, std::vector<WireValue>* reply) {
  bool has = jsc_value_object_has_property(global(), message.property_name.c_str());
  // Answered as kOk with a boolean in every case.
  SetReply(reply, ReplyStatus::kOk, WireValue::Bool(has));
}

void PageDispatcher::GlobalGet(const wire::msg::GlobalGet& message, std::vector<WireValue>* reply) {
  // A getter on the global may throw; its exception text becomes the reply.
  JSCValue* value = jsc_value_object_get_property(global(), message.property_name.c_str());
  std::string exception;
  if (codec_->TakeException(&exception)) {
    SetReply(reply, ReplyStatus::kException, WireValue::String(exception));
  } else {
    codec_->ReplyWithValue(value, reply);
  }
  if (value) g_object_unref(value);
}

void PageDispatcher::GlobalSet(const wire::msg::GlobalSet& message, std::vector<WireValue>* reply) {
  // The reply is kOk either way; its boolean tells whether defining the property threw.
  bool set = DefineGlobal(message.property_name, message.value, message.read_only);
  SetReply(reply, ReplyStatus::kOk, WireValue::Bool(set));
}

void PageDispatcher::GlobalDefine(const wire::msg::GlobalDefine& message) {
  // A property the page already has is kept as it is, and no reply is sent.
  if (jsc_value_object_has_property(global(), message.property_name.c_str())) return;
  DefineGlobal(message.property_name, message.value, message.read_only);
}

bool PageDispatcher::DefineGlobal(const std::string& name, const WireValue& wire_value,
                                  bool read_only) {
  JSCValue* value = codec_->FromWire(wire_value);
  // Always enumerable and never configurable, and writable unless read_only is set.
  auto flags = static_cast<JSCValuePropertyFlags>(JSC_VALUE_PROPERTY_ENUMERABLE |
                                                  (read_only ? 0 : JSC_VALUE_PROPERTY_WRITABLE));
  jsc_value_object_define_property_data(global(), name.c_str(), flags, value);
  g_object_unref(value);
  std::string exception;
  // The exception text is discarded; only whether one happened is returned.
  return !codec_->TakeException(&exception);
}

void PageDispatcher::ReleaseFunction(uint32_t function_id) {
  JSCValue* id = jsc_value_new_number(context(), function_id);
  // The helper's result is not used and is released at once.
  g_object_unref(codec_->Helper("releaseFunction", {id}));
  g_object_unref(id);
}

}  // namespace nimbral
