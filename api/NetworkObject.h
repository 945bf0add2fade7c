#pragma once

#include <memory>

#include "bridge/host/CefV8.h"

namespace nimbral {

template <class Self>
class ScriptBinder;

// `app.network`: whether the network is available, and which hosts the
// network services watch. All state lives in NetworkServices; the binder is
// made once and shared by every context.
class NetworkObject {
 public:
  static NetworkObject* GetInstance();

  // A script object for one context.
  CefRefPtr<CefV8Value> CreateScriptObject();

 private:
  struct Members;
  NetworkObject();

  std::shared_ptr<ScriptBinder<NetworkObject>> binder_;
};

}  // namespace nimbral
