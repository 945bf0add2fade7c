#include "bridge/host/BridgeConnection.h"

#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"

namespace nimbral {

using wire::CallResult;
using wire::MessageType;
using wire::ReplyStatus;
using wire::WireProperty;
using wire::WireValue;

// BridgeConnection ------------------------------------------------------------

BridgeConnection::BridgeConnection(int fd, std::string token, int call_timeout_ms)
    : channel_(fd, wire::kFromHost, this), codec_(this), requests_(*this, std::move(token)) {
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
    if (entry.second->GetFrame().page_id == page_id) return true;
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
  wire::msg::ReleaseFunction release;
  release.context_id = context_id;
  release.function_id = function_id;
  channel_.Post(std::move(release));
}

bool BridgeConnection::IsContextValid(uint32_t context_id) const {
  return !channel_.closed() && contexts_.count(context_id) != 0;
}

CefRefPtr<CefV8Context> BridgeConnection::FindContext(uint32_t context_id) const {
  auto it = contexts_.find(context_id);
  return it == contexts_.end() ? nullptr : it->second;
}

std::vector<CefRefPtr<CefV8Context>> BridgeConnection::contexts() const {
  std::vector<CefRefPtr<CefV8Context>> all;
  for (const auto& entry : contexts_) all.push_back(entry.second);
  return all;
}

ScriptFrame BridgeConnection::FrameOfContext(const wire::msg::ContextCreated& message) const {
  ScriptFrame frame;
  frame.page_id = message.page_id;
  frame.is_main = message.is_main;
  frame.url = message.frame_url;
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
  return frame;
}

void BridgeConnection::AddContext(std::shared_ptr<BridgeContext> context) {
  codec_.OpenContext(context->id());
  contexts_[context->id()] = std::move(context);
}

void BridgeConnection::InvalidateContext(uint32_t context_id) {
  auto it = contexts_.find(context_id);
  if (it == contexts_.end()) return;
  it->second->Invalidate();
  // Moved out first: releasing exports may run destructors that look at contexts_.
  std::shared_ptr<BridgeContext> context = std::move(it->second);
  contexts_.erase(it);
  codec_.CloseContext(context_id);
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
  wire::Dispatch(type, fields, &requests_, reply);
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
  wire::msg::GlobalHas has;
  has.context_id = context_id_;
  has.property_name = HostCodec::WireText(key);
  CallResult r = connection->CallPage(std::move(has));
  return r.ok() && r.value.bool_value();
}

CefRefPtr<CefV8Value> BridgePageObject::Get(const CefString& key) {
  auto connection = connection_.lock();
  if (!connection || kind_ != Kind::kGlobal) return CefV8Value::CreateUndefined();
  wire::msg::GlobalGet get;
  get.context_id = context_id_;
  get.property_name = HostCodec::WireText(key);
  CallResult r = connection->CallPage(std::move(get));
  return r.ok() ? connection->codec().FromWire(r.value, context_id_)
                : CefV8Value::CreateUndefined();
}

bool BridgePageObject::Set(const CefString& key, CefRefPtr<CefV8Value> value, int attribute) {
  auto connection = connection_.lock();
  if (!connection || kind_ != Kind::kGlobal) return false;
  HostCodec::Budget budget;
  WireValue wire_value = connection->codec().ToWire(value, context_id_, &budget);
  if (budget.error) return false;
  wire::msg::GlobalSet set;
  set.context_id = context_id_;
  set.property_name = HostCodec::WireText(key);
  set.value = std::move(wire_value);
  set.read_only = (attribute & V8_PROPERTY_ATTRIBUTE_READONLY) != 0;
  CallResult r = connection->CallPage(std::move(set));
  return r.ok() && r.value.bool_value();
}

bool BridgePageObject::DefineUnlessPresent(const CefString& key, CefRefPtr<CefV8Value> value,
                                           int attribute) {
  auto connection = connection_.lock();
  if (!connection || kind_ != Kind::kGlobal || !connection->IsContextValid(context_id_)) {
    return false;
  }
  HostCodec::Budget budget;
  WireValue wire_value = connection->codec().ToWire(value, context_id_, &budget);
  if (budget.error) return false;
  wire::msg::GlobalDefine define;
  define.context_id = context_id_;
  define.property_name = HostCodec::WireText(key);
  define.value = std::move(wire_value);
  define.read_only = (attribute & V8_PROPERTY_ATTRIBUTE_READONLY) != 0;
  return connection->PostToPage(std::move(define));
}

bool BridgePageObject::Call(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
                            CefRefPtr<CefV8Value>& retval, CefString& exception) {
  retval = CefV8Value::CreateUndefined();
  auto connection = connection_.lock();
  if (!connection || kind_ != Kind::kFunction || !connection->IsContextValid(context_id_)) {
    return false;
  }
  HostCodec::Budget budget;
  std::vector<WireValue> args;
  args.reserve(arguments.size());
  for (const auto& argument : arguments) {
    args.push_back(connection->codec().ToWire(argument, context_id_, &budget));
  }
  WireValue receiver = connection->codec().ToWire(object, context_id_, &budget);
  if (budget.error) {
    exception = CefString(budget.error);  // the function did not run: it cannot get its arguments
    return true;
  }
  wire::msg::CallFunction call;
  call.context_id = context_id_;
  call.function_id = id_;
  call.this_value = std::move(receiver);
  call.arguments = WireValue::Array(std::move(args));
  CallResult r = connection->CallPage(std::move(call));
  return connection->codec().TakeCallResult(r, context_id_, retval, exception);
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
  HostCodec::Budget budget;
  std::vector<WireValue> args;
  args.reserve(arguments.size());
  for (const auto& argument : arguments) {
    args.push_back(connection->codec().ToWire(argument, context_id_, &budget));
  }
  if (budget.error) return false;  // none can get its arguments: each counts 0
  ScopedCallLevel level;
  if (!level.entered()) return false;
  wire::msg::CallListeners call;
  call.context_id = context_id_;
  call.function_ids = WireValue::Array(std::move(ids));
  call.arguments = WireValue::Array(std::move(args));
  call.stop_mask = stop_mask;
  CallResult r = connection->CallPage(std::move(call));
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