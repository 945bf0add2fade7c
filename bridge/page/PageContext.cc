/*
 * Sets up the bridge in one script context and carries page script's calls to the host. The
 * constructor evaluates bridge.js, passes its factory eight native functions and keeps the helper
 * object it returns; the codec and the dispatcher are built on those helpers. Each native function
 * holds only a lookup and a context id, so every callback first resolves its PageContext again and
 * answers undefined once that context has ended. Calls that need an answer go through the
 * channel's Call and come back through TakeResult, while notices go out by Post without waiting.
 */
#include "bridge/page/PageContext.h"

#include <algorithm>
#include <string>
#include <utility>

#include "bridge/page/BridgeScript.h"

namespace nimbral {

using wire::CallResult;
using wire::MessageType;
using wire::ReplyStatus;
using wire::WireProperty;
using wire::WireValue;

namespace {

// What a native function of the bridge holds: where to find its context.
struct NativeHandle {
  // Resolved through FindContext on every call, because the script function holding this handle
  // may outlive the PageContext.
  PageContextLookup* lookup;
  uint32_t context_id;
};

// The destroy notify given with each native function, so the handle is freed together with the
// function value rather than with the PageContext.
void DeleteNativeHandle(gpointer handle) { delete static_cast<NativeHandle*>(handle); }

// Used when the callback's context is gone and self->context_ cannot be read; it builds undefined
// in whichever context is running the call.
JSCValue* Undefined() { return jsc_value_new_undefined(jsc_context_get_current()); }

}  // namespace

PageContext::PageContext(wire::Channel* channel, PageContextLookup* lookup, uint32_t id,
                         JSCContext* context)
    : channel_(channel), lookup_(lookup), id_(id), context_(JSC_CONTEXT(g_object_ref(context))) {
  // A new reference, dropped in the destructor.
  global_ = jsc_context_get_global_object(context_);
  // bridge.js evaluates to a factory function; the native functions become its arguments in the
  // order of `args` below.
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
  // The factory's result is the helper object that PageCodec and PageDispatcher call by name, so
  // it must exist before either of them is built.
  helpers_ = jsc_value_function_callv(factory, G_N_ELEMENTS(args), args);
  // Drops any exception the factory left, so it is not read as the outcome of a later call.
  jsc_context_clear_exception(context_);
  // Only this constructor's own references are dropped here.
  for (JSCValue* arg : args) g_object_unref(arg);
  g_object_unref(factory);
  // The dispatcher takes the codec's raw pointer, so the codec is created first.
  codec_ = std::make_unique<PageCodec>(context_, helpers_, global_);
  requests_ = std::make_unique<PageDispatcher>(codec_.get(), lookup_, id_, this);
}

PageContext::~PageContext() {
  // The dispatcher holds a raw pointer to the codec, so it is destroyed first.
  requests_.reset();
  codec_.reset();
  // A run of listeners in this context may still be on the stack: it stops.
  JSCValue* ended = jsc_value_new_boolean(context_, TRUE);
  jsc_value_object_set_property(helpers_, "ended", ended);
  g_object_unref(ended);
  g_clear_object(&helpers_);
  g_clear_object(&global_);
  // Balances the reference taken in the constructor's initializer list.
  g_object_unref(context_);
}

JSCValue* PageContext::NewFunction(const char* name, GCallback callback) {
  return jsc_value_new_function_variadic(context_, name, callback, new NativeHandle{lookup_, id_},
                                         &DeleteNativeHandle, JSC_TYPE_VALUE);
}

PageContext* PageContext::FromCallback(gpointer handle) {
  auto* native = static_cast<NativeHandle*>(handle);
  // nullptr once the lookup no longer knows this id, which is how every callback detects an ended
  // context.
  return native->lookup->FindContext(native->context_id);
}

// Calls from page script into the host ------------------------------------------

JSCValue* PageContext::Throw(const char* text) {
  jsc_context_throw(context_, text);
  return jsc_value_new_undefined(context_);
}

JSCValue* PageContext::TakeResult(const CallResult& result) {
  // An oversized request never reached the host; the page sees the frame limit as an exception.
  if (result.outcome == CallResult::Outcome::kTooLarge) return Throw(wire::kFrameTooLarge);
  if (result.outcome == CallResult::Outcome::kReplied) {
    if (result.status == ReplyStatus::kOk) return codec_->FromWire(result.value);
    // The host's exception text is thrown in the page, and the caller still receives undefined.
    if (result.status == ReplyStatus::kException) {
      jsc_context_throw(context_, result.value.text.c_str());
    }
  }
  // Any other outcome or status, such as no reply at all, gives undefined without an exception.
  return jsc_value_new_undefined(context_);
}

JSCValue* PageContext::OnExecute(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  // Arguments are the object id, the receiver id and then the call's own arguments, so fewer than
  // two means nothing to send.
  if (args->len < 2) return jsc_value_new_undefined(self->context_);
  uint32_t object_id = static_cast<uint32_t>(jsc_value_to_int32(JSC_VALUE(args->pdata[0])));
  std::vector<WireValue> arguments;
  arguments.reserve(args->len - 2);
  // One budget covers all the arguments, so the limits apply to the whole message, and the loop
  // stops at the first refused value.
  PageCodec::Budget budget;
  for (guint i = 2; i < args->len && !budget.error; ++i) {
    arguments.push_back(self->codec_->ToWire(JSC_VALUE(args->pdata[i]), &budget));
  }
  if (budget.error) return self->Throw(budget.error);
  // The receiver crosses only as one of the host's own objects.
  uint32_t this_id = static_cast<uint32_t>(jsc_value_to_int32(JSC_VALUE(args->pdata[1])));
  // Receiver id 0 means there is no host receiver, and undefined is sent in its place.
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
  // Property names are sent as text; a key that is not a string is first converted to one by
  // JavaScriptCore.
  std::string name = PageCodec::TakeString(jsc_value_to_string(JSC_VALUE(args->pdata[1])));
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
  std::string name = PageCodec::TakeString(jsc_value_to_string(JSC_VALUE(args->pdata[1])));
  PageCodec::Budget budget;
  WireValue value = self->codec_->ToWire(JSC_VALUE(args->pdata[2]), &budget);
  if (budget.error) return self->Throw(budget.error);
  wire::msg::Set set;
  set.context_id = self->id_;
  set.object_id = object_id;
  set.property_name = std::move(name);
  set.value = std::move(value);
  CallResult result = self->channel_->Call(std::move(set));
  // A host exception has already been thrown by TakeResult; only the returned value is dropped,
  // and the page receives undefined in its place.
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
    // Posted without waiting, since a release needs no answer.
    self->channel_->Post(std::move(release));
  }
  return jsc_value_new_undefined(self->context_);
}

JSCValue* PageContext::OnHostWaiting(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  // True while the channel is serving a request from the host, that is, while this script runs
  // inside a host call.
  return jsc_value_new_boolean(self->context_, self->channel_->serving_request());
}

JSCValue* PageContext::OnWaitsForUi(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  // A missing argument counts as false.
  bool waits = args->len >= 1 && jsc_value_to_boolean(JSC_VALUE(args->pdata[0]));
  wire::msg::WaitsForUi notice;
  notice.waits = waits;
  self->channel_->Post(std::move(notice));
  return jsc_value_new_undefined(self->context_);
}

JSCValue* PageContext::OnAwaitUi(GPtrArray* args, gpointer data) {
  PageContext* self = FromCallback(data);
  if (!self) return Undefined();  // the context has ended
  // Sent only while a host request is being served; otherwise nothing is posted.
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
  // Needs kind, message and default text and a host request in progress; otherwise the page gets
  // undefined.
  if (args->len < 3 || !self->channel_->serving_request()) return Undefined();
  int32_t kind = jsc_value_to_int32(JSC_VALUE(args->pdata[0]));
  std::string message = PageCodec::TakeString(jsc_value_to_string(JSC_VALUE(args->pdata[1])));
  std::string value = PageCodec::TakeString(jsc_value_to_string(JSC_VALUE(args->pdata[2])));
  wire::msg::RunDialog dialog;
  dialog.context_id = self->id_;
  dialog.kind = kind;
  dialog.message = std::move(message);
  dialog.default_text = std::move(value);
  CallResult result = self->channel_->Call(std::move(dialog));
  // Any failure, including a host exception, answers undefined without throwing.
  if (result.outcome != CallResult::Outcome::kReplied || result.status != ReplyStatus::kOk) {
    return Undefined();
  }
  JSCValue* answer = self->codec_->FromWire(result.value);
  // The answer is wrapped in a one-element array, so script can tell a reply whose value is
  // undefined ([undefined]) from no reply at all (undefined).
  GPtrArray* items = g_ptr_array_new();
  g_ptr_array_add(items, answer);
  JSCValue* array = jsc_value_new_array_from_garray(self->context_, items);
  g_ptr_array_unref(items);
  // The pointer array was made without a free function, so the answer's reference is released here
  // by hand.
  g_object_unref(answer);
  return array;
}

}  // namespace nimbral
