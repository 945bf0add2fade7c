#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <string>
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
  // Runs several listeners of this context in one request (CallListeners)
  // and fills `reply` with their results. False when a listener ended the
  // context (this object is then gone).
  bool CallListeners(const std::vector<wire::WireValue>& fields,
                     std::vector<wire::WireValue>* reply);
  void ReleaseFunction(uint32_t function_id);

 private:
  static JSCValue* OnExecute(GPtrArray* args, gpointer self);
  static JSCValue* OnGet(GPtrArray* args, gpointer self);
  static JSCValue* OnSet(GPtrArray* args, gpointer self);
  static JSCValue* OnRelease(GPtrArray* args, gpointer self);
  static JSCValue* OnHostWaiting(GPtrArray* args, gpointer self);
  static JSCValue* OnDialog(GPtrArray* args, gpointer self);

  // Calls one kept function with copies of `arguments`; its integer result,
  // or 0 (not an integer, threw, gone).
  int32_t CallListener(uint32_t function_id, const std::vector<wire::WireValue>& arguments);

  // Turns the host's answer into a script value (new reference) or throws.
  JSCValue* TakeResult(const wire::CallResult& result);
  // Throws `text` in the page; answers undefined.
  JSCValue* Throw(const char* text);
  JSCValue* Helper(const char* name, std::vector<JSCValue*> args);
  JSCValue* NewFunction(const char* name, GCallback callback);
  // The live context a native callback belongs to, or nullptr.
  static PageContext* FromCallback(gpointer handle);

  // What one message may still carry while its values are converted, and the
  // limit that refused it, if one did.
  struct Conversion {
    int values = wire::kMaxValuesPerMessage;
    size_t bytes = wire::kMaxFrameBytes;
    const char* error = nullptr;
  };
  wire::WireValue ToWire(JSCValue* value, int depth, Conversion* conversion);
  wire::WireValue ArrayToWire(JSCValue* value, int depth, Conversion* conversion);
  wire::WireValue ObjectToWire(JSCValue* value, int depth, Conversion* conversion);
  static wire::WireValue Fail(Conversion* conversion, const char* error);
  static bool Spend(Conversion* conversion, size_t bytes);
  static bool StringToWire(JSCValue* value, std::string* text);
  // Replies (kOk, value), or (kException, the limit) when the value is refused.
  void ReplyWithValue(JSCValue* value, std::vector<wire::WireValue>* reply);
  JSCValue* NewString(const std::string& text);                 // new reference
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
};

}  // namespace nimbral
