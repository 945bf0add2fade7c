#include "engine/BridgeConnection.h"

#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "engine/wire/WireText.h"

namespace nimbral {

using wire::CallResult;
using wire::MessageType;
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
    target_->ExecuteFunctionWithContext(nullptr, nullptr, arguments, retval, exception, false);
    return true;
  }
  bool MayReenterThroughListener() const override { return true; }

 private:
  CefRefPtr<CefV8Value> target_;
};

// Script strings cross exactly (NUL and unpaired surrogates included).
WireValue WireString(const CefString& text) {
  return WireValue::String(wire::Utf16ToWireText(text.ToString16()));
}

CefString TextFromWire(const std::string& text) { return CefString(wire::WireTextToUtf16(text)); }

WireValue Refuse(BridgeConnection::WireBudget* budget, const char* error) {
  if (!budget->error) budget->error = error;
  return WireValue::Undefined();
}

// How long a page may wait for the UI process when calls have no time-out.
constexpr int kDefaultUiWaitMs = 5000;

bool TokensEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

// BridgeConnection ------------------------------------------------------------

BridgeConnection::BridgeConnection(int fd, std::string token, int call_timeout_ms)
    : channel_(fd, wire::kFromHost, this), token_(std::move(token)) {
  set_call_timeout_ms(call_timeout_ms);
  // Requests that arrived together with a reply wait in the channel; serve them
  // from the main loop, since the socket itself will not wake it.
  channel_.set_pending_input_callback([this]() {
    std::weak_ptr<BridgeConnection> weak = weak_from_this();
    PostTask(ThreadId::kUI, [weak]() {
      if (auto connection = weak.lock()) connection->ServeReady();
    });
  });
}

BridgeConnection::~BridgeConnection() = default;

void BridgeConnection::ServeReady() {
  auto self = shared_from_this();
  channel_.ServeReady();
}

void BridgeConnection::Close(const std::string& reason) {
  auto self = shared_from_this();
  channel_.Close(reason);
}

CallResult BridgeConnection::CallPage(MessageType type, std::vector<WireValue> fields) {
  auto self = shared_from_this();
  if (!authenticated_ || unresponsive()) return CallResult();
  // While the host serves a request of the page, the page waits for this
  // answer and serves calls meanwhile, whatever else it is doing.
  if (waits_for_ui() && !channel_.serving_request()) {
    // The process would answer only after the UI process answered it.
    if (!refused_while_waiting_) {
      NIMBRAL_LOG(kLogWarning) << "BridgeConnection::CallPage "
                               << wire::FindMessageInfo(static_cast<uint16_t>(type))->name
                               << " not sent: the web process waits for the UI process; "
                                  "counted as undefined";
      refused_while_waiting_ = true;
    }
    return CallResult();
  }
  timed_out_ = false;
  CallResult result = channel_.Call(type, std::move(fields));
  if (result.outcome == CallResult::Outcome::kAbandoned) {
    NIMBRAL_LOG(kLogWarning) << "BridgeConnection::CallPage "
                             << wire::FindMessageInfo(static_cast<uint16_t>(type))->name
                             << " given up: the web process waits for the UI process; "
                                "counted as undefined";
  }
  if (result.outcome == CallResult::Outcome::kTimedOut) {
    NIMBRAL_LOG(kLogWarning) << "BridgeConnection::CallPage "
                             << wire::FindMessageInfo(static_cast<uint16_t>(type))->name
                             << " got no answer in time; counted as undefined, and calls into "
                                "this web process fail at once until it answers again";
    timed_out_ = true;
    frames_at_time_out_ = channel_.frames_received();
  }
  return result;
}

bool BridgeConnection::PostToPage(MessageType type, std::vector<WireValue> fields) {
  auto self = shared_from_this();
  return authenticated_ && channel_.Post(type, std::move(fields));
}

bool BridgeConnection::ServesPage(uint64_t page_id) const {
  for (const auto& entry : contexts_) {
    if (entry.second.context->GetFrame().page_id == page_id) return true;
  }
  return false;
}

void BridgeConnection::set_waits_for_ui(bool waits) {
  waits_for_ui_ += waits ? 1 : -1;
  if (waits_for_ui_ < 0) waits_for_ui_ = 0;
  if (!waits_for_ui()) refused_while_waiting_ = false;
}

bool BridgeConnection::unresponsive() const {
  return timed_out_ && channel_.frames_received() == frames_at_time_out_;
}

void BridgeConnection::ReleasePageFunction(uint32_t context_id, uint32_t function_id) {
  if (!IsContextValid(context_id)) return;
  channel_.Post(MessageType::kReleaseFunction,
                {WireValue::Id(context_id), WireValue::Id(function_id)});
}

bool BridgeConnection::IsContextValid(uint32_t context_id) const {
  return !channel_.closed() && contexts_.count(context_id) != 0;
}

CefRefPtr<CefV8Context> BridgeConnection::FindContext(uint32_t context_id) const {
  auto it = contexts_.find(context_id);
  return it == contexts_.end() ? nullptr : it->second.context;
}

std::vector<CefRefPtr<CefV8Context>> BridgeConnection::contexts() const {
  std::vector<CefRefPtr<CefV8Context>> all;
  for (const auto& entry : contexts_) all.push_back(entry.second.context);
  return all;
}

BridgeConnection::ContextRecord* BridgeConnection::FindRecord(uint32_t context_id) {
  auto it = contexts_.find(context_id);
  return it == contexts_.end() ? nullptr : &it->second;
}

CefRefPtr<CefV8Value> BridgeConnection::FindExport(uint32_t context_id, uint32_t object_id) {
  ContextRecord* record = FindRecord(context_id);
  if (!record) return nullptr;
  auto it = record->exports.find(object_id);
  return it == record->exports.end() ? nullptr : it->second;
}

void BridgeConnection::InvalidateContext(uint32_t context_id) {
  auto it = contexts_.find(context_id);
  if (it == contexts_.end()) return;
  it->second.context->Invalidate();
  // Moved out first: releasing exports may run destructors that look at contexts_.
  ContextRecord record = std::move(it->second);
  contexts_.erase(it);
}

void BridgeConnection::OnClosed(wire::Channel* channel, const std::string& reason) {
  auto self = shared_from_this();
  if (reason == "peer closed the connection") {
    NIMBRAL_TRACE(kTraceApp) << "BridgeConnection::OnClosed " << reason;
  } else {
    NIMBRAL_LOG(kLogError) << "BridgeConnection::OnClosed web process dropped: " << reason;
  }
  std::vector<uint32_t> ids;
  for (const auto& entry : contexts_) ids.push_back(entry.first);
  for (uint32_t id : ids) InvalidateContext(id);
  if (closed_) closed_(this);
}

void BridgeConnection::OnRequest(wire::Channel* channel, MessageType type,
                                 std::vector<WireValue>& fields, std::vector<WireValue>* reply) {
  auto self = shared_from_this();
  if (!authenticated_ && type != MessageType::kHello) {
    channel_.Close("request before authentication");
    return;
  }
  switch (type) {
    case MessageType::kHello:
      return OnHello(fields, reply);
    case MessageType::kContextCreated:
      return OnContextCreated(fields, reply);
    case MessageType::kContextReleased:
      return OnContextReleased(fields);
    case MessageType::kReleaseObject:
      return OnReleaseObject(fields);
    case MessageType::kExecute:
      return OnExecute(fields, reply);
    case MessageType::kGet:
      return OnGet(fields, reply);
    case MessageType::kSet:
      return OnSet(fields, reply);
    case MessageType::kRunDialog:
      return OnRunDialog(fields, reply);
    case MessageType::kConsoleMessage:
      return OnConsoleMessage(fields);
    case MessageType::kWaitsForUi:
      return OnWaitsForUi(fields);
    case MessageType::kAwaitUi:
      return OnAwaitUi(fields);
    default:
      channel_.Close("unexpected request");
  }
}

void BridgeConnection::OnAwaitUi(std::vector<WireValue>& fields) {
  if (!fields[1].is_bool()) {
    channel_.Close("malformed wait notice");
    return;
  }
  if (!fields[1].bool_value()) {
    page_awaits_ui_ = false;
    return;
  }
  // Only while the host waits for this page: the page's wait (a window it
  // opens) needs the UI process, which would otherwise sit in that same wait
  // until the call times out. The page's end notice, or its answer, arrives
  // on the socket, which the main loop serves meanwhile. The time counts
  // towards the calls waiting for the page, so notices cannot keep a call
  // waiting for ever.
  if (page_awaits_ui_ || !channel_.waiting_for_reply() || !ui_pump_) return;
  page_awaits_ui_ = true;
  auto self = shared_from_this();
  bool pumped = ui_pump_(call_timeout_ms_ > 0 ? call_timeout_ms_ : kDefaultUiWaitMs, [self]() {
    if (self->has_pending_input()) self->channel_.ServeReady();
    return !self->page_awaits_ui_ || self->closed();
  });
  if (pumped && page_awaits_ui_) {
    NIMBRAL_LOG(kLogWarning) << "BridgeConnection: a page's wait for the UI process did not end";
  }
  page_awaits_ui_ = false;
}

void BridgeConnection::OnRunDialog(std::vector<WireValue>& fields, std::vector<WireValue>* reply) {
  if (!fields[0].is_id() || fields[1].type != WireValue::Type::kInt || fields[1].int_value < 0 ||
      fields[1].int_value > 2 || fields[2].type != WireValue::Type::kString ||
      fields[3].type != WireValue::Type::kString) {
    channel_.Close("malformed dialog request");
    return;
  }
  ContextRecord* record = FindRecord(fields[0].as_id());
  if (!record) return;  // the context is gone: the reply says so
  ScriptDialogRequest request;
  request.kind = static_cast<ScriptDialogKind>(fields[1].int_value);
  request.message = TextFromWire(fields[2].text).ToString();
  request.default_text = TextFromWire(fields[3].text).ToString();
  request.page_id = record->context->GetFrame().page_id;
  request.frame_url = record->context->GetFrame().url;
  // Only while the host waits for this page; otherwise the page's view shows
  // its own dialogs.
  ScriptDialogAnswer answer;
  bool shown = false;
  if (channel_.waiting_for_reply() && dialog_) {
    wire::Channel::TimeoutPause pause(&channel_);
    shown = dialog_(request, &answer);
  }
  if (!shown) return SetReply(reply, ReplyStatus::kNotHandled, WireValue::Undefined());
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

void BridgeConnection::OnHello(std::vector<WireValue>& fields, std::vector<WireValue>* reply) {
  if (authenticated_ || fields[0].type != WireValue::Type::kString ||
      !TokensEqual(fields[0].text, token_)) {
    channel_.Close("authentication failed");
    return;
  }
  authenticated_ = true;
  SetReply(reply, ReplyStatus::kOk, WireValue::Bool(true));
}

void BridgeConnection::OnContextCreated(std::vector<WireValue>& fields,
                                        std::vector<WireValue>* reply) {
  // Page ids are whole numbers a double holds exactly (up to 2^53).
  double page_id = fields[1].number();
  if (!fields[0].is_id() || !fields[1].is_number() ||
      !(page_id >= 0 && page_id <= 9007199254740992.0) || !fields[2].is_bool() ||
      fields[3].type != WireValue::Type::kString) {
    channel_.Close("malformed context announcement");
    return;
  }
  uint32_t id = fields[0].as_id();
  InvalidateContext(id);  // an id reused by the page replaces the old context
  ScriptFrame frame;
  frame.page_id = static_cast<uint64_t>(page_id);
  frame.is_main = fields[2].bool_value();
  frame.url = fields[3].text;
  frame.reported_url = frame.url;
  // For main frames the host's own records say which page this is; the web
  // process's word for it is not trusted.
  if (frame.is_main && host_page_urls_) {
    std::string host_url;
    if (host_page_urls_->KnownUrl(frame.page_id, frame.reported_url, &host_url)) {
      frame.url = host_url;
      frame.url_known_to_host = true;
    }
    frame.has_opener = host_page_urls_->OpenerUrl(frame.page_id, &frame.opener_url);
  }
  auto context = std::make_shared<BridgeContext>(weak_from_this(), id, frame);
  contexts_[id].context = context;
  if (context_created_) {
    ScopedV8Context scope(context);
    context_created_(context);
  }
  SetReply(reply, ReplyStatus::kOk, WireValue::Bool(true));
}

void BridgeConnection::OnContextReleased(std::vector<WireValue>& fields) {
  if (!fields[0].is_id()) {
    channel_.Close("malformed context release");
    return;
  }
  InvalidateContext(fields[0].as_id());
}

void BridgeConnection::OnConsoleMessage(std::vector<WireValue>& fields) {
  using Type = WireValue::Type;
  if (fields[1].type != Type::kString || fields[2].type != Type::kString ||
      fields[3].type != Type::kInt) {
    channel_.Close("malformed console message");
    return;
  }
  if (console_) console_(fields[1].text, fields[2].text, fields[3].int_value);
}

void BridgeConnection::OnWaitsForUi(std::vector<WireValue>& fields) {
  if (!fields[0].is_bool()) {
    channel_.Close("malformed wait notice");
    return;
  }
  if (fields[0].bool_value()) {
    ++page_waits_for_ui_;
    // A call already sent stays unanswered until the UI process answers the
    // page: waiting for it would hold the UI process until the time-out.
    channel_.AbandonCalls();
    return;
  }
  if (page_waits_for_ui_ > 0) --page_waits_for_ui_;
  if (!waits_for_ui()) refused_while_waiting_ = false;
}

void BridgeConnection::OnReleaseObject(std::vector<WireValue>& fields) {
  if (!fields[0].is_id() || !fields[1].is_id()) {
    channel_.Close("malformed object release");
    return;
  }
  ContextRecord* record = FindRecord(fields[0].as_id());
  if (!record) return;
  auto it = record->exports.find(fields[1].as_id());
  if (it == record->exports.end()) return;
  CefRefPtr<CefV8Value> released =
      std::move(it->second);  // destroyed after the maps are consistent
  record->export_ids.erase(released.get());
  record->exports.erase(it);
}

void BridgeConnection::OnExecute(std::vector<WireValue>& fields, std::vector<WireValue>* reply) {
  if (!fields[0].is_id() || !fields[1].is_id() || fields[2].type != WireValue::Type::kString ||
      fields[4].type != WireValue::Type::kArray) {
    channel_.Close("malformed call");
    return;
  }
  uint32_t context_id = fields[0].as_id();
  CefRefPtr<CefV8Value> function = FindExport(context_id, fields[1].as_id());
  if (!function || !function->IsFunction() || function->remote()) {
    return SetReply(reply, ReplyStatus::kGone, WireValue::Undefined());
  }
  CefRefPtr<CefV8Value> receiver = FromWire(fields[3], context_id);
  CefV8ValueList arguments;
  arguments.reserve(fields[4].items.size());
  for (const WireValue& item : fields[4].items) arguments.push_back(FromWire(item, context_id));

  CefRefPtr<CefV8Value> result;
  CefString exception;
  bool handled = RunAtNextLevel(
      [&]() {
        ScopedV8Context scope(FindContext(context_id));
        return function->GetFunctionHandler()->Execute(function->GetFunctionName(), receiver,
                                                       arguments, result, exception);
      },
      exception);
  ReplyWithResult(reply, handled, result, exception, context_id);
}

bool BridgeConnection::FindAccessorProperty(const std::vector<WireValue>& fields,
                                            const char* malformed, std::vector<WireValue>* reply,
                                            AccessorTarget* target) {
  if (!fields[0].is_id() || !fields[1].is_id() || fields[2].type != WireValue::Type::kString) {
    channel_.Close(malformed);
    return false;
  }
  target->context_id = fields[0].as_id();
  target->object = FindExport(target->context_id, fields[1].as_id());
  target->name = TextFromWire(fields[2].text);
  target->property = target->object ? target->object->FindProperty(target->name) : nullptr;
  if (!target->property || !target->property->is_accessor || !target->object->GetAccessor()) {
    SetReply(reply, ReplyStatus::kGone, WireValue::Undefined());
    return false;
  }
  return true;
}

void BridgeConnection::OnGet(std::vector<WireValue>& fields, std::vector<WireValue>* reply) {
  AccessorTarget target;
  if (!FindAccessorProperty(fields, "malformed property read", reply, &target)) return;
  CefRefPtr<CefV8Value> result;
  CefString exception;
  bool handled = RunAtNextLevel(
      [&]() {
        ScopedV8Context scope(FindContext(target.context_id));
        return target.object->GetAccessor()->Get(target.name, target.object, result, exception);
      },
      exception);
  ReplyWithResult(reply, handled, result, exception, target.context_id);
}

void BridgeConnection::OnSet(std::vector<WireValue>& fields, std::vector<WireValue>* reply) {
  AccessorTarget target;
  if (!FindAccessorProperty(fields, "malformed property write", reply, &target)) return;
  if (target.property->attribute & V8_PROPERTY_ATTRIBUTE_READONLY) {
    return SetReply(reply, ReplyStatus::kOk, WireValue::Undefined());  // ignored, as script does
  }
  CefRefPtr<CefV8Value> value = FromWire(fields[3], target.context_id);
  CefString exception;
  bool handled = RunAtNextLevel(
      [&]() {
        ScopedV8Context scope(FindContext(target.context_id));
        return target.object->GetAccessor()->Set(target.name, target.object, value, exception);
      },
      exception);
  ReplyWithResult(reply, handled, nullptr, exception, target.context_id);
}

bool BridgeConnection::RunAtNextLevel(const std::function<bool()>& run, CefString& exception) {
  ScopedCallLevel level;
  if (!level.entered()) {
    exception = CefString(level.refusal());
    return true;
  }
  uint64_t refusals = ScopedCallLevel::refusal_count();
  bool handled = run();
  // A call this one led to was refused: the page learns it from this call too,
  // unless the call has an exception of its own to report.
  if (handled && exception.empty() && ScopedCallLevel::refusal_count() != refusals) {
    exception = CefString(ScopedCallLevel::last_refusal());
  }
  return handled;
}

void BridgeConnection::ReplyWithResult(std::vector<WireValue>* reply, bool handled,
                                       const CefRefPtr<CefV8Value>& result,
                                       const CefString& exception, uint32_t context_id) {
  if (!handled) return SetReply(reply, ReplyStatus::kNotHandled, WireValue::Undefined());
  if (!exception.empty()) return SetReply(reply, ReplyStatus::kException, WireString(exception));
  WireBudget budget;
  WireValue value = ToWire(result, context_id, &budget);
  if (budget.error) {
    return SetReply(reply, ReplyStatus::kException, WireValue::String(budget.error));
  }
  SetReply(reply, ReplyStatus::kOk, std::move(value));
}

// Value conversion -------------------------------------------------------------

uint32_t BridgeConnection::Export(ContextRecord* record, const CefRefPtr<CefV8Value>& value) {
  auto known = record->export_ids.find(value.get());
  if (known != record->export_ids.end()) return known->second;
  uint32_t id = record->next_export_id++;
  record->exports[id] = value;
  record->export_ids[value.get()] = id;
  return id;
}

CefRefPtr<CefV8Value> BridgeConnection::Forwarder(ContextRecord* record,
                                                  const CefRefPtr<CefV8Value>& function) {
  CefRefPtr<CefV8Value>& forwarder = record->forwarders[function.get()];
  if (!forwarder) {
    forwarder = CefV8Value::CreateFunction("", std::make_shared<ForwardingHandler>(function));
  }
  return forwarder;
}

WireValue BridgeConnection::ToWire(const CefRefPtr<CefV8Value>& value, uint32_t context_id,
                                   WireBudget* budget) {
  WireBudget own;
  return ToWireAt(value, FindRecord(context_id), context_id, 0, budget ? budget : &own);
}

WireValue BridgeConnection::ToWireAt(const CefRefPtr<CefV8Value>& value, ContextRecord* record,
                                     uint32_t context_id, int depth, WireBudget* budget) {
  if (!value || budget->error) return WireValue::Undefined();
  if (depth > wire::kMaxValueDepth) return Refuse(budget, wire::kValueTooDeep);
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
      WireValue text = WireString(value->GetStringValue());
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
    if (page_object->connection_for_encoding() != this || page_object->context_id() != context_id) {
      if (!record || page_object->kind() != BridgePageObject::Kind::kFunction) {
        return WireValue::Undefined();
      }
      return ToWireAt(Forwarder(record, value), record, context_id, depth, budget);
    }
    return page_object->kind() == BridgePageObject::Kind::kGlobal
               ? WireValue::Reference(WireValue::Type::kGlobal, 0)
               : WireValue::Reference(WireValue::Type::kPageFunction, page_object->id());
  }
  if (!record) return WireValue::Undefined();
  if (value->IsArray()) {
    if (value->elements().size() > wire::kMaxArrayItems) return Refuse(budget, wire::kArrayTooLong);
    std::vector<WireValue> items;
    items.reserve(value->elements().size());
    for (const auto& element : value->elements()) {
      items.push_back(ToWireAt(element, record, context_id, depth + 1, budget));
    }
    return WireValue::Array(std::move(items));
  }
  if (value->IsFunction()) {
    WireValue function =
        WireValue::Reference(WireValue::Type::kHostFunction, Export(record, value));
    function.text = wire::Utf16ToWireText(value->GetFunctionName().ToString16());
    return function;
  }
  // A host object travels with a snapshot of its properties. One that the page
  // can call back into (accessor, functions, user data) is kept under an id, so
  // that it stays one object in the page however often it is handed over.
  bool calls_back = value->GetAccessor() || value->GetUserData();
  WireValue object = WireValue::Reference(WireValue::Type::kHostObject, 0);
  for (const auto& property : value->properties()) {
    WireProperty out;
    out.key = wire::Utf16ToWireText(property.key.ToString16());
    if (property.attribute & V8_PROPERTY_ATTRIBUTE_READONLY) out.flags |= wire::kReadOnly;
    if (property.is_accessor) {
      out.flags |= wire::kAccessor;
      calls_back = true;
    } else {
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

CefRefPtr<CefV8Value> BridgeConnection::FromWire(const WireValue& value, uint32_t context_id) {
  return FromWireAt(value, context_id, 0);
}

CefRefPtr<CefV8Value> BridgeConnection::FromWireAt(const WireValue& value, uint32_t context_id,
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
      if (!IsContextValid(context_id)) break;
      return CefV8Value::CreateRemote(std::make_shared<BridgePageObject>(
          weak_from_this(), context_id, BridgePageObject::Kind::kFunction, value.id));
    case WireValue::Type::kGlobal:
      if (auto context = FindContext(context_id)) return context->GetGlobal();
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

// BridgeContext -----------------------------------------------------------------

BridgeContext::BridgeContext(std::weak_ptr<BridgeConnection> connection, uint32_t id,
                             ScriptFrame frame)
    : connection_(std::move(connection)), id_(id), frame_(std::move(frame)) {}

CefRefPtr<CefV8Value> BridgeContext::GetGlobal() {
  if (!global_) {
    global_ = CefV8Value::CreateRemote(
        std::make_shared<BridgePageObject>(connection_, id_, BridgePageObject::Kind::kGlobal, 0));
  }
  return global_;
}

bool BridgeContext::IsValid() const {
  auto connection = connection_.lock();
  return valid_ && connection && connection->IsContextValid(id_);
}

bool BridgeContext::IsSame(CefRefPtr<CefV8Context> that) const {
  auto* other = dynamic_cast<BridgeContext*>(that.get());
  return other && other->id_ == id_ && !other->connection_.owner_before(connection_) &&
         !connection_.owner_before(other->connection_);
}

// BridgePageObject ----------------------------------------------------------------

BridgePageObject::BridgePageObject(std::weak_ptr<BridgeConnection> connection, uint32_t context_id,
                                   Kind kind, uint32_t id)
    : connection_(std::move(connection)),
      connection_key_(connection_.lock().get()),
      context_id_(context_id),
      kind_(kind),
      id_(id) {}

BridgePageObject::~BridgePageObject() {
  if (kind_ != Kind::kFunction) return;
  if (auto connection = connection_.lock()) connection->ReleasePageFunction(context_id_, id_);
}

bool BridgePageObject::Has(const CefString& key) {
  auto connection = connection_.lock();
  if (!connection || kind_ != Kind::kGlobal) return false;
  CallResult r =
      connection->CallPage(MessageType::kGlobalHas, {WireValue::Id(context_id_), WireString(key)});
  return r.ok() && r.value.bool_value();
}

CefRefPtr<CefV8Value> BridgePageObject::Get(const CefString& key) {
  auto connection = connection_.lock();
  if (!connection || kind_ != Kind::kGlobal) return CefV8Value::CreateUndefined();
  CallResult r =
      connection->CallPage(MessageType::kGlobalGet, {WireValue::Id(context_id_), WireString(key)});
  return r.ok() ? connection->FromWire(r.value, context_id_) : CefV8Value::CreateUndefined();
}

bool BridgePageObject::Set(const CefString& key, CefRefPtr<CefV8Value> value, int attribute) {
  auto connection = connection_.lock();
  if (!connection || kind_ != Kind::kGlobal) return false;
  BridgeConnection::WireBudget budget;
  WireValue wire_value = connection->ToWire(value, context_id_, &budget);
  if (budget.error) return false;
  CallResult r =
      connection->CallPage(MessageType::kGlobalSet,
                           {WireValue::Id(context_id_), WireString(key), std::move(wire_value),
                            WireValue::Bool((attribute & V8_PROPERTY_ATTRIBUTE_READONLY) != 0)});
  return r.ok() && r.value.bool_value();
}

bool BridgePageObject::DefineUnlessPresent(const CefString& key, CefRefPtr<CefV8Value> value,
                                           int attribute) {
  auto connection = connection_.lock();
  if (!connection || kind_ != Kind::kGlobal || !connection->IsContextValid(context_id_)) {
    return false;
  }
  BridgeConnection::WireBudget budget;
  WireValue wire_value = connection->ToWire(value, context_id_, &budget);
  if (budget.error) return false;
  return connection->PostToPage(
      MessageType::kGlobalDefine,
      {WireValue::Id(context_id_), WireString(key), std::move(wire_value),
       WireValue::Bool((attribute & V8_PROPERTY_ATTRIBUTE_READONLY) != 0)});
}

bool BridgePageObject::Call(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                            CefRefPtr<CefV8Value>& retval, CefString& exception) {
  retval = CefV8Value::CreateUndefined();
  auto connection = connection_.lock();
  if (!connection || kind_ != Kind::kFunction || !connection->IsContextValid(context_id_)) {
    return false;
  }
  BridgeConnection::WireBudget budget;
  std::vector<WireValue> args;
  args.reserve(arguments.size());
  for (const auto& argument : arguments) {
    args.push_back(connection->ToWire(argument, context_id_, &budget));
  }
  WireValue receiver = connection->ToWire(object, context_id_, &budget);
  if (budget.error) {
    exception = CefString(budget.error);  // the function did not run: it cannot get its arguments
    return true;
  }
  CallResult r =
      connection->CallPage(MessageType::kCallFunction,
                           wire::Fields(WireValue::Id(context_id_), WireValue::Id(id_),
                                        std::move(receiver), WireValue::Array(std::move(args))));
  return connection->TakeCallResult(r, context_id_, retval, exception);
}

bool BridgeConnection::TakeCallResult(const CallResult& result, uint32_t context_id,
                                      CefRefPtr<CefV8Value>& retval, CefString& exception) {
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
    exception = result.value.type == WireValue::Type::kString ? TextFromWire(result.value.text)
                                                              : CefString("exception");
    return true;
  }
  return false;
}

bool BridgePageObject::IsSame(const V8RemoteObject& other) const {
  auto* that = dynamic_cast<const BridgePageObject*>(&other);
  return that && that->connection_key_ == connection_key_ && that->context_id_ == context_id_ &&
         that->kind_ == kind_ && that->id_ == id_;
}

bool BridgePageObject::SharesCallsWith(const V8RemoteObject& other) const {
  auto* that = dynamic_cast<const BridgePageObject*>(&other);
  return that && kind_ == Kind::kFunction && that->kind_ == Kind::kFunction &&
         that->connection_key_ == connection_key_ && that->context_id_ == context_id_;
}

bool BridgePageObject::CallListeners(const std::vector<CefRefPtr<CefV8Value>>& functions,
                                     const CefV8ValueList& arguments, int32_t stop_mask,
                                     std::vector<int32_t>* results) {
  auto connection = connection_.lock();
  if (!connection || kind_ != Kind::kFunction || !connection->IsContextValid(context_id_)) {
    return false;
  }
  std::vector<WireValue> ids;
  ids.reserve(functions.size());
  for (const auto& function : functions) {
    auto* page_function = static_cast<BridgePageObject*>(function->remote());
    ids.push_back(WireValue::Id(page_function->id_));
  }
  BridgeConnection::WireBudget budget;
  std::vector<WireValue> args;
  args.reserve(arguments.size());
  for (const auto& argument : arguments) {
    args.push_back(connection->ToWire(argument, context_id_, &budget));
  }
  if (budget.error) return false;  // none can get its arguments: each counts 0
  ScopedCallLevel level;
  if (!level.entered()) return false;
  CallResult r = connection->CallPage(
      MessageType::kCallListeners,
      wire::Fields(WireValue::Id(context_id_), WireValue::Array(std::move(ids)),
                   WireValue::Array(std::move(args)), WireValue::Int(stop_mask)));
  if (!r.ok() || r.value.type != WireValue::Type::kArray ||
      r.value.items.size() > functions.size()) {
    return false;
  }
  for (const WireValue& item : r.value.items) {
    results->push_back(item.type == WireValue::Type::kInt ? item.int_value : 0);
  }
  return true;
}

size_t BridgePageObject::IdentityHash() const {
  size_t hash = std::hash<const void*>()(connection_key_);
  for (uint32_t part : {context_id_, static_cast<uint32_t>(kind_), id_}) {
    hash = hash * 1000003u ^ part;
  }
  return hash;
}

}  // namespace nimbral
