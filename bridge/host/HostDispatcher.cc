/*
 * Handles each kind of message the page's process sends over one connection's channel and sets
 * replies through SetReply. Hello authenticates the connection against a shared token, and context
 * notices add or invalidate contexts. Execute, Get and Set run exported host functions and
 * accessors through RunAtNextLevel, then encode the outcome with ReplyWithResult. Dialog and wait
 * notices let the page use the UI process while the host is blocked in one of its calls. A
 * malformed message closes the channel with a reason for the log.
 */
#include "bridge/host/HostDispatcher.h"

#include <utility>

#include "bridge/host/BridgeConnection.h"
#include "core/Log.h"

namespace nimbral {

using wire::MessageType;
using wire::ReplyStatus;
using wire::WireValue;

namespace {

// How long a page may wait for the UI process when calls have no time-out.
constexpr int kDefaultUiWaitMs = 5000;

// Compares every byte even after a mismatch, so the time taken depends only on the length and not
// on where the tokens first differ; different lengths fail at once.
bool TokensEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

HostDispatcher::HostDispatcher(BridgeConnection& connection, std::string token)
    : connection_(connection), token_(std::move(token)) {}

HostCodec& HostDispatcher::codec() { return connection_.codec(); }

void HostDispatcher::OnMalformed(MessageType type) {
  // What the log says for each type: the reason the connection closed.
  static const std::pair<MessageType, const char*> kReasons[] = {
      {MessageType::kHello, "authentication failed"},
      {MessageType::kContextCreated, "malformed context announcement"},
      {MessageType::kContextReleased, "malformed context release"},
      {MessageType::kExecute, "malformed call"},
      {MessageType::kGet, "malformed property read"},
      {MessageType::kSet, "malformed property write"},
      {MessageType::kRunDialog, "malformed dialog request"},
      {MessageType::kReleaseObject, "malformed object release"},
      {MessageType::kConsoleMessage, "malformed console message"},
      {MessageType::kWaitsForUi, "malformed wait notice"},
      {MessageType::kAwaitUi, "malformed wait notice"},
  };
  // Types without an entry get this generic reason; in every case the channel is closed.
  const char* reason = "unexpected request";
  for (const auto& entry : kReasons) {
    if (entry.first == type) reason = entry.second;
  }
  connection_.channel_.Close(reason);
}

void HostDispatcher::OnAwaitUi(wire::msg::AwaitUi& message) {
  // An end notice only clears the flag. If it arrives during the pump below, the pump's condition
  // sees the cleared flag and returns.
  if (!message.begins) {
    page_awaits_ui_ = false;
    return;
  }
  // Only while the host waits for this page: the page's wait (a window it
  // opens) needs the UI process, which would otherwise sit in that same wait
  // until the call times out. The page's end notice, or its answer, arrives
  // on the socket, which the main loop serves meanwhile. The time counts
  // towards the calls waiting for the page, so notices cannot keep a call
  // waiting for ever.
  if (page_awaits_ui_ || !connection_.channel_.waiting_for_reply() || !ui_pump_) return;
  page_awaits_ui_ = true;
  // The shared pointer keeps the connection alive for the whole pump, and the condition also stops
  // it once the connection has closed.
  auto self = connection_.shared_from_this();
  bool pumped =
      ui_pump_(connection_.call_timeout_ms_ > 0 ? connection_.call_timeout_ms_ : kDefaultUiWaitMs,
               [self, this]() {
                 if (self->has_pending_input()) self->channel_.ServeReady();
                 return !page_awaits_ui_ || self->closed();
               });
  if (pumped && page_awaits_ui_) {
    NIMBRAL_LOG(kLogWarning) << "BridgeConnection: a page's wait for the UI process did not end";
  }
  // Cleared in every case, so a later begin notice can start a new pump.
  page_awaits_ui_ = false;
}

void HostDispatcher::OnRunDialog(wire::msg::RunDialog& message, std::vector<WireValue>* reply) {
  CefRefPtr<CefV8Context> context = connection_.FindContext(message.context_id);
  if (!context) return;  // the context is gone: the reply says so
  ScriptDialogRequest request;
  request.kind = static_cast<ScriptDialogKind>(message.kind);
  request.message = HostCodec::TextFromWire(message.message).ToString();
  request.default_text = HostCodec::TextFromWire(message.default_text).ToString();
  request.page_id = context->GetFrame().page_id;
  request.frame_url = context->GetFrame().url;
  // Only while the host waits for this page; otherwise the page's view shows
  // its own dialogs.
  ScriptDialogAnswer answer;
  bool shown = false;
  if (connection_.channel_.waiting_for_reply() && dialog_) {
    // The pause lasts only for the scope of the dialog callback.
    wire::Channel::TimeoutPause pause(&connection_.channel_);
    shown = dialog_(request, &answer);
  }
  if (!shown) return SetReply(reply, ReplyStatus::kNotHandled, WireValue::Undefined());
  // An alert answers undefined, a confirm answers the user's choice, and a prompt answers its
  // text, or null when it was not accepted.
  switch (request.kind) {
    case ScriptDialogKind::kAlert:
      return SetReply(reply, ReplyStatus::kOk, WireValue::Undefined());
    case ScriptDialogKind::kConfirm:
      return SetReply(reply, ReplyStatus::kOk, WireValue::Bool(answer.accepted));
    case ScriptDialogKind::kPrompt:
      return SetReply(reply, ReplyStatus::kOk,
                      answer.accepted ? WireValue::String(answer.text) : WireValue::Null());
  }
}

void HostDispatcher::OnHello(wire::msg::Hello& message, std::vector<WireValue>* reply) {
  // A second hello on an authenticated connection fails the same way as a wrong token: the channel
  // closes and no reply is set.
  if (connection_.authenticated_ || !TokensEqual(message.token, token_)) {
    connection_.channel_.Close("authentication failed");
    return;
  }
  connection_.authenticated_ = true;
  SetReply(reply, ReplyStatus::kOk, WireValue::Bool(true));
}

void HostDispatcher::OnContextCreated(wire::msg::ContextCreated& message,
                                      std::vector<WireValue>* reply) {
  uint32_t id = message.context_id;
  connection_.InvalidateContext(id);  // an id reused by the page replaces the old context
  ScriptFrame frame = connection_.FrameOfContext(message);
  auto context = std::make_shared<BridgeContext>(connection_.weak_from_this(), id, frame);
  connection_.AddContext(context);
  // The callback runs after the context is registered and with it entered, so lookups by its id
  // already succeed inside the callback.
  if (context_created_) {
    ScopedV8Context scope(context);
    context_created_(context);
  }
  SetReply(reply, ReplyStatus::kOk, WireValue::Bool(true));
}

void HostDispatcher::OnContextReleased(wire::msg::ContextReleased& message) {
  connection_.InvalidateContext(message.context_id);
}

void HostDispatcher::OnConsoleMessage(wire::msg::ConsoleMessage& message) {
  if (console_) console_(message.message, message.source_url, message.line);
}

void HostDispatcher::OnWaitsForUi(wire::msg::WaitsForUi& message) {
  if (message.waits) {
    // Notices nest: each begin increments the count and each end decrements it. The count stops at
    // zero, so an unmatched end is ignored.
    ++connection_.page_waits_for_ui_;
    // A call already sent stays unanswered until the UI process answers the
    // page: waiting for it would hold the UI process until the time-out.
    connection_.channel_.AbandonCalls();
    return;
  }
  if (connection_.page_waits_for_ui_ > 0) --connection_.page_waits_for_ui_;
  // When waits_for_ui() reports false again, the flag recording refusals made during the wait is
  // cleared.
  if (!connection_.waits_for_ui()) connection_.refused_while_waiting_ = false;
}

void HostDispatcher::OnReleaseObject(wire::msg::ReleaseObject& message) {
  codec().ReleaseExport(message.context_id, message.object_id);
}

void HostDispatcher::OnExecute(wire::msg::Execute& message, std::vector<WireValue>* reply) {
  uint32_t context_id = message.context_id;
  CefRefPtr<CefV8Value> function = codec().FindExport(context_id, message.object_id);
  // Only a local host function still in the export table runs; a released id, a non-function
  // object or a page function wrapper gets kGone.
  if (!function || !function->IsFunction() || function->remote()) {
    return SetReply(reply, ReplyStatus::kGone, WireValue::Undefined());
  }
  // References in the receiver and arguments that no longer resolve become undefined rather than
  // failing the call.
  CefRefPtr<CefV8Value> receiver = codec().FromWire(message.this_value, context_id);
  CefV8ValueList arguments;
  arguments.reserve(message.arguments.items.size());
  for (const WireValue& item : message.arguments.items) {
    arguments.push_back(codec().FromWire(item, context_id));
  }

  CefRefPtr<CefV8Value> result;
  CefString exception;
  bool handled = RunAtNextLevel(
      [&]() {
        ScopedV8Context scope(connection_.FindContext(context_id));
        return function->GetFunctionHandler()->Execute(function->GetFunctionName(), receiver,
                                                       arguments, result, exception);
      },
      exception);
  ReplyWithResult(reply, handled, result, exception, context_id);
}

bool HostDispatcher::FindAccessorProperty(uint32_t context_id, uint32_t object_id,
                                          const std::string& property_name,
                                          std::vector<WireValue>* reply, AccessorTarget* target) {
  target->context_id = context_id;
  target->object = codec().FindExport(context_id, object_id);
  target->name = HostCodec::TextFromWire(property_name);
  target->property = target->object ? target->object->FindProperty(target->name) : nullptr;
  // Any missing piece (an unknown object, an absent or non-accessor property, or no accessor
  // handler on the object) answers kGone and leaves target partly filled; callers must stop when
  // false is returned.
  if (!target->property || !target->property->is_accessor || !target->object->GetAccessor()) {
    SetReply(reply, ReplyStatus::kGone, WireValue::Undefined());
    return false;
  }
  return true;
}

void HostDispatcher::OnGet(wire::msg::Get& message, std::vector<WireValue>* reply) {
  AccessorTarget target;
  if (!FindAccessorProperty(message.context_id, message.object_id, message.property_name, reply,
                            &target)) {
    return;
  }
  CefRefPtr<CefV8Value> result;
  CefString exception;
  bool handled = RunAtNextLevel(
      [&]() {
        ScopedV8Context scope(connection_.FindContext(target.context_id));
        return target.object->GetAccessor()->Get(target.name, target.object, result, exception);
      },
      exception);
  ReplyWithResult(reply, handled, result, exception, target.context_id);
}

void HostDispatcher::OnSet(wire::msg::Set& message, std::vector<WireValue>* reply) {
  AccessorTarget target;
  if (!FindAccessorProperty(message.context_id, message.object_id, message.property_name, reply,
                            &target)) {
    return;
  }
  if (target.property->attribute & V8_PROPERTY_ATTRIBUTE_READONLY) {
    return SetReply(reply, ReplyStatus::kOk, WireValue::Undefined());  // ignored, as script does
  }
  CefRefPtr<CefV8Value> value = codec().FromWire(message.value, target.context_id);
  CefString exception;
  bool handled = RunAtNextLevel(
      [&]() {
        ScopedV8Context scope(connection_.FindContext(target.context_id));
        return target.object->GetAccessor()->Set(target.name, target.object, value, exception);
      },
      exception);
  // A setter has no result, so null is passed on and ToWire encodes it as undefined.
  ReplyWithResult(reply, handled, nullptr, exception, target.context_id);
}

bool HostDispatcher::RunAtNextLevel(const std::function<bool()>& run, CefString& exception) {
  ScopedCallLevel level;
  // A refused level still counts as handled, so the caller replies with the refusal as an
  // exception rather than kNotHandled.
  if (!level.entered()) {
    exception = CefString(level.refusal());
    return true;
  }
  // A snapshot of the refusal counter: any increase during run means a nested call was refused.
  uint64_t refusals = ScopedCallLevel::refusal_count();
  bool handled = run();
  // A call this one led to was refused: the page learns it from this call too,
  // unless the call has an exception of its own to report.
  if (handled && exception.empty() && ScopedCallLevel::refusal_count() != refusals) {
    exception = CefString(ScopedCallLevel::last_refusal());
  }
  return handled;
}

void HostDispatcher::ReplyWithResult(std::vector<WireValue>* reply, bool handled,
                                     const CefRefPtr<CefV8Value>& result,
                                     const CefString& exception, uint32_t context_id) {
  // Order matters: a call that was not handled never reports an exception, and an exception wins
  // over any result set alongside it.
  if (!handled) return SetReply(reply, ReplyStatus::kNotHandled, WireValue::Undefined());
  if (!exception.empty())
    return SetReply(reply, ReplyStatus::kException,
                    WireValue::String(HostCodec::WireText(exception)));
  // A fresh budget for each reply applies the limits to this result alone. A too-deep or too-large
  // result becomes an exception carrying the budget's error text instead of a partial value.
  HostCodec::Budget budget;
  WireValue value = codec().ToWire(result, context_id, &budget);
  if (budget.error) {
    return SetReply(reply, ReplyStatus::kException, WireValue::String(budget.error));
  }
  SetReply(reply, ReplyStatus::kOk, std::move(value));
}

}  // namespace nimbral
