#pragma once

#include "bridge/host/CefV8.h"

namespace nimbral {

// `app.network`: whether the network is available, and which hosts the
// network services watch. All state lives in NetworkServices; the handler and
// accessor are made once and shared by every context.
class NetworkObject {
 public:
  static NetworkObject* GetInstance();

  // A script object for one context.
  CefRefPtr<CefV8Value> CreateScriptObject();

 private:
  class Handler;
  class Accessor;
  NetworkObject();

  CefRefPtr<CefV8Handler> handler_;
  CefRefPtr<CefV8Accessor> accessor_;
};

}  // namespace nimbral
