#include "api/NetworkObject.h"

#include "api/BridgeUtil.h"
#include "api/NetworkServicesInstance.h"

namespace nimbral {
namespace {

enum NetworkMember { kAddCheckHosts, kAvailable, kRemoveCheckHosts };
const MemberEntry kNetworkMembers[] = {
    {"addCheckHosts", kMemberFunction},
    {"available", kMemberReadOnlyProperty},
    {"removeCheckHosts", kMemberFunction},
};
const int kNetworkMemberCount = sizeof(kNetworkMembers) / sizeof(kNetworkMembers[0]);

// Exactly one string: the host name.
const char* CheckHostArgument(const CefV8ValueList& arguments) {
  if (arguments.size() != 1) return kInvalidArgumentCount;
  if (!arguments[0]->IsString()) return kInvalidArgumentType;
  return nullptr;
}

}  // namespace

class NetworkObject::Handler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    int member = FindMember(kNetworkMembers, kNetworkMemberCount, ToUtf8(name).c_str());
    if (member != kAddCheckHosts && member != kRemoveCheckHosts) return false;
    if (const char* error = CheckHostArgument(arguments)) {
      SetException(exception, error);
      return true;
    }
    const std::string host = ToUtf8(arguments[0]->GetStringValue());
    if (member == kAddCheckHosts) {
      GetNetworkServices()->AddCheckHost(host);
    } else {
      GetNetworkServices()->RemoveCheckHost(host);
    }
    return true;
  }
};

class NetworkObject::Accessor : public CefV8Accessor {
 public:
  bool Get(const CefString& name, const CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value>& retval,
           CefString& exception) override {
    if (FindMember(kNetworkMembers, kNetworkMemberCount, ToUtf8(name).c_str()) != kAvailable) {
      return false;
    }
    retval = CefV8Value::CreateBool(GetNetworkServices()->IsHostReachable());
    return true;
  }

  bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
           const CefRefPtr<CefV8Value> value, CefString& exception) override {
    return false;  // the one property is read-only
  }
};

NetworkObject* NetworkObject::GetInstance() {
  static NetworkObject* instance = new NetworkObject();  // kept until exit
  return instance;
}

NetworkObject::NetworkObject()
    : handler_(std::make_shared<Handler>()), accessor_(std::make_shared<Accessor>()) {}

CefRefPtr<CefV8Value> NetworkObject::CreateScriptObject() {
  CefRefPtr<CefV8Value> network = CefV8Value::CreateObject(accessor_);
  AddMembers(network, kNetworkMembers, kNetworkMemberCount, handler_);
  return network;
}

}  // namespace nimbral
