#include "api/RelayObject.h"

#include "api/BridgeUtil.h"

namespace nimbral {
namespace {

enum RelayMember { kOnReply, kReply };
const MemberEntry kRelayMembers[] = {
    {"onreply", kMemberReadWriteProperty},
    {"reply", kMemberFunction},
};

// Serves one installation of relayMessage; the state is the process's.
class RelayHandler : public CefV8Handler, public CefV8Accessor {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    if (FindMember(kRelayMembers, 2, ToUtf8(name).c_str()) != kReply) return false;
    RelayObject::GetInstance()->Reply(arguments);
    return true;
  }

  bool Get(const CefString& name, const CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value>& retval,
           CefString& exception) override {
    if (FindMember(kRelayMembers, 2, ToUtf8(name).c_str()) != kOnReply) return false;
    retval = RelayObject::GetInstance()->onreply();
    return true;
  }

  bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
           const CefRefPtr<CefV8Value> value, CefString& exception) override {
    if (FindMember(kRelayMembers, 2, ToUtf8(name).c_str()) != kOnReply) return false;
    RelayObject::GetInstance()->set_onreply(value);
    return true;
  }
};

}  // namespace

RelayObject* RelayObject::GetInstance() {
  static RelayObject* instance = new RelayObject();  // kept until exit
  return instance;
}

void RelayObject::Install(const ScriptFrame& frame, CefRefPtr<CefV8Value> global) {
  if (!frame.IsMain() || global->HasValue("relayMessage")) return;
  auto handler = std::make_shared<RelayHandler>();
  CefRefPtr<CefV8Value> relay = CefV8Value::CreateObject(handler);
  AddMembers(relay, kRelayMembers, 2, handler);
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
