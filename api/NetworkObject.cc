/*
 * Binds the `app.network` script members to the process's network services. A constant table of
 * three members, sorted by name, becomes one binder when the single instance is first made, and
 * each context's script object comes from that binder. The members keep no state; every call goes
 * to GetNetworkServices().
 */
#include "api/NetworkObject.h"

#include "api/NetworkServicesInstance.h"
#include "api/ScriptBinding.h"

namespace nimbral {

struct NetworkObject::Members {
  using M = ScriptMember<NetworkObject>;
  static constexpr M kTable[] = {
      M::Function("addCheckHosts", Exactly(ArgType::kString),
                  [](NetworkObject&, ScriptCall& call) {
                    GetNetworkServices()->AddCheckHost(call.Text(0));
                  }),
      M::ReadOnly("available",
                  [](NetworkObject&) {
                    return CefV8Value::CreateBool(GetNetworkServices()->IsHostReachable());
                  }),
      M::Function("removeCheckHosts", Exactly(ArgType::kString),
                  [](NetworkObject&, ScriptCall& call) {
                    GetNetworkServices()->RemoveCheckHost(call.Text(0));
                  }),
  };
  // A compile-time check that the names are in ascending order, so a member added out of order
  // fails the build.
  static_assert(IsSortedTable(kTable), "sorted by name");
};

NetworkObject* NetworkObject::GetInstance() {
  static NetworkObject* instance = new NetworkObject();  // kept until exit
  return instance;
}

NetworkObject::NetworkObject() : binder_(MakeScriptBinder(Members::kTable, this)) {}

CefRefPtr<CefV8Value> NetworkObject::CreateScriptObject() { return binder_->CreateObject(); }

}  // namespace nimbral
