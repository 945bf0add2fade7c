#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/page/PageCodec.h"
#include "bridge/protocol/WireMessages.h"

namespace nimbral {

class PageContext;
class PageContextLookup;

// What the host's requests into one script context do: calls of the page's
// kept functions, runs of listeners, reads and writes of global properties.
// Each request with a reply fills `reply` with (status, value).
class PageDispatcher {
 public:
  // `owner` is the context this serves: a listener may end it, which ends
  // this object too.
  PageDispatcher(PageCodec* codec, PageContextLookup* lookup, uint32_t id,
                 const PageContext* owner);
  PageDispatcher(const PageDispatcher&) = delete;
  PageDispatcher& operator=(const PageDispatcher&) = delete;

  void CallFunction(const wire::msg::CallFunction& message, std::vector<wire::WireValue>* reply);
  void GlobalHas(const wire::msg::GlobalHas& message, std::vector<wire::WireValue>* reply);
  void GlobalGet(const wire::msg::GlobalGet& message, std::vector<wire::WireValue>* reply);
  void GlobalSet(const wire::msg::GlobalSet& message, std::vector<wire::WireValue>* reply);
  // GlobalSet for a property the global does not have yet, without a reply.
  void GlobalDefine(const wire::msg::GlobalDefine& message);
  // Runs several listeners of this context in one request and fills `reply`
  // with their results. False when a listener ended the context (this object
  // is then gone).
  bool CallListeners(const wire::msg::CallListeners& message, std::vector<wire::WireValue>* reply);
  void ReleaseFunction(uint32_t function_id);

 private:
  JSCContext* context() const { return codec_->context(); }
  JSCValue* global() const { return codec_->global(); }
  // Calls one kept function with copies of `arguments`; its integer result,
  // or 0 (not an integer, threw, gone).
  int32_t CallListener(uint32_t function_id, const std::vector<wire::WireValue>& arguments);
  // Whether `values` are all undefined, null, booleans, numbers or strings.
  static bool AllPlain(const std::vector<wire::WireValue>& values);
  // Runs the listeners `ids` with the plain `arguments` in one script call and
  // adds their results, up to the one that stopped the run, to `results`.
  // False when a listener ended this context (this object is gone).
  bool CallListenersInScript(const wire::WireValue& ids, const wire::WireValue& arguments,
                             int32_t stop_mask, std::vector<wire::WireValue>* results);
  // Defines a data property of the global object; false when script threw.
  bool DefineGlobal(const std::string& name, const wire::WireValue& value, bool read_only);

  PageCodec* codec_;
  PageContextLookup* lookup_;
  uint32_t id_;
  const PageContext* owner_;
};

}  // namespace nimbral
