#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <vector>

#include "engine/wire/Channel.h"

namespace nimbral {

class PageContext;

// Finds a live context by id: script may outlive the bridge's record of its
// context (a detached document, a late finalizer), so native callbacks hold
// an id, never a pointer.
class PageContextLookup {
 public:
  virtual ~PageContextLookup() = default;
  virtual PageContext* FindContext(uint32_t context_id) = 0;
};

// The bridge's state in one script context of a web process: the helpers of
// bridge.js, the proxies of host objects and the conversion of values between
// JavaScriptCore and the wire. Uses only the JavaScriptCore GLib API.
class PageContext {
 public:
  PageContext(wire::Channel* channel, PageContextLookup* lookup, uint32_t id, JSCContext* context);
  ~PageContext();
  PageContext(const PageContext&) = delete;
  PageContext& operator=(const PageContext&) = delete;

  uint32_t id() const { return id_; }
  JSCContext* context() const { return context_; }

  // Host requests into this context; each fills `reply` with (status, value).
  void CallFunction(const std::vector<wire::WireValue>& fields,
                    std::vector<wire::WireValue>* reply);
  void GlobalHas(const std::vector<wire::WireValue>& fields, std::vector<wire::WireValue>* reply);
  void GlobalGet(const std::vector<wire::WireValue>& fields, std::vector<wire::WireValue>* reply);
  void GlobalSet(const std::vector<wire::WireValue>& fields, std::vector<wire::WireValue>* reply);
  void ReleaseFunction(uint32_t function_id);

 private:
  static JSCValue* OnExecute(GPtrArray* args, gpointer self);
  static JSCValue* OnGet(GPtrArray* args, gpointer self);
  static JSCValue* OnSet(GPtrArray* args, gpointer self);
  static JSCValue* OnRelease(GPtrArray* args, gpointer self);
  static JSCValue* OnHostWaiting(GPtrArray* args, gpointer self);
  static JSCValue* OnDialog(GPtrArray* args, gpointer self);

  // Turns the host's answer into a script value (new reference) or throws.
  JSCValue* TakeResult(const wire::CallResult& result);
  JSCValue* Helper(const char* name, std::vector<JSCValue*> args);
  JSCValue* NewFunction(const char* name, GCallback callback);
  // The live context a native callback belongs to, or nullptr.
  static PageContext* FromCallback(gpointer handle);

  // Converts one value with a fresh budget of values (see ToWire).
  wire::WireValue StartToWire(JSCValue* value);
  wire::WireValue ToWire(JSCValue* value, int depth);
  JSCValue* FromWire(const wire::WireValue& value, int depth);  // new reference
  JSCValue* HostObjectFromWire(const wire::WireValue& value, int depth);
  // Moves a pending script exception into `text`; false when there is none.
  bool TakeException(std::string* text);

  wire::Channel* channel_;
  PageContextLookup* lookup_;
  uint32_t id_;
  JSCContext* context_;
  JSCValue* helpers_ = nullptr;
  JSCValue* global_ = nullptr;
  int value_budget_ = 0;  // values the conversion under way may still produce
};

}  // namespace nimbral
