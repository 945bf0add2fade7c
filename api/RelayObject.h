#pragma once

#include <memory>

#include "api/CefV8Callback.h"
#include "bridge/host/CefV8.h"

namespace nimbral {

// `relayMessage`: a one-shot relay between pages. One page leaves a reply
// function in `onreply`; the next `reply` from any page calls it once.
class RelayObject {
 public:
  static RelayObject* GetInstance();

  // Adds `relayMessage` to a main frame's global object when it has none.
  static void Install(const ScriptFrame& frame, CefRefPtr<CefV8Value> global);

  CefRefPtr<CefV8Value> onreply() const;
  void set_onreply(CefRefPtr<CefV8Value> value);
  void Reply(const CefV8ValueList& arguments);
  void ResetForTesting() { slot_.reset(); }

 private:
  struct Members;
  RelayObject() = default;
  std::shared_ptr<CefV8Callback> slot_;
};

}  // namespace nimbral
