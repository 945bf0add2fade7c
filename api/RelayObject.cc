#include "api/RelayObject.h"

#include "api/ScriptBinding.h"

namespace nimbral {

struct RelayObject::Members {
  using M = ScriptMember<RelayObject>;
  static constexpr M kTable[] = {
      M::ReadWrite(
          "onreply", [](RelayObject& relay) { return relay.onreply(); },
          [](RelayObject& relay, const CefRefPtr<CefV8Value>& value) { relay.set_onreply(value); }),
      M::Function("reply",
                  [](RelayObject& relay, ScriptCall& call) { relay.Reply(call.arguments); }),
  };
  static_assert(IsSortedTable(kTable), "sorted by name");
};

RelayObject* RelayObject::GetInstance() {
  static RelayObject* instance = new RelayObject();  // kept until exit
  return instance;
}

void RelayObject::Install(const ScriptFrame& frame, CefRefPtr<CefV8Value> global) {
  if (!frame.IsMain() || global->HasValue("relayMessage")) return;
  // One binder per installation; the state is the process's.
  CefRefPtr<CefV8Value> relay = MakeScriptBinder(Members::kTable, GetInstance())->CreateObject();
  global->SetValue("relayMessage", relay, V8_PROPERTY_ATTRIBUTE_READONLY);
}

CefRefPtr<CefV8Value> RelayObject::onreply() const {
  return slot_ && slot_->function() ? slot_->function() : CefV8Value::CreateNull();
}

void RelayObject::set_onreply(CefRefPtr<CefV8Value> value) {
  slot_ = std::make_shared<CefV8Callback>(CefV8Context::GetCurrentContext(), value);
}

void RelayObject::Reply(const CefV8ValueList& arguments) {
  if (!slot_) return;
  // Emptied before the call, so that an onreply set by the called function
  // itself is kept for the next reply.
  std::shared_ptr<CefV8Callback> callback = std::move(slot_);
  slot_.reset();
  CefRefPtr<CefV8Value> ignored;
  CefString exception;
  callback->Call(arguments, ignored, exception);
}

}  // namespace nimbral
