#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/protocol/Channel.h"

namespace nimbral {
namespace wire {
class FlatValueReader;
}  // namespace wire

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
  void CallFunction(const wire::msg::CallFunction& message, std::vector<wire::WireValue>* reply);
  void GlobalHas(const wire::msg::GlobalHas& message, std::vector<wire::WireValue>* reply);
  void GlobalGet(const wire::msg::GlobalGet& message, std::vector<wire::WireValue>* reply);
  void GlobalSet(const wire::msg::GlobalSet& message, std::vector<wire::WireValue>* reply);
  // GlobalSet for a property the global does not have yet, without a reply.
  void GlobalDefine(const wire::msg::GlobalDefine& message);
  // Runs several listeners of this context in one request (CallListeners)
  // and fills `reply` with their results. False when a listener ended the
  // context (this object is then gone).
  bool CallListeners(const wire::msg::CallListeners& message, std::vector<wire::WireValue>* reply);
  void ReleaseFunction(uint32_t function_id);

 private:
  static JSCValue* OnExecute(GPtrArray* args, gpointer self);
  static JSCValue* OnGet(GPtrArray* args, gpointer self);
  static JSCValue* OnSet(GPtrArray* args, gpointer self);
  static JSCValue* OnRelease(GPtrArray* args, gpointer self);
  static JSCValue* OnHostWaiting(GPtrArray* args, gpointer self);
  static JSCValue* OnDialog(GPtrArray* args, gpointer self);
  static JSCValue* OnWaitsForUi(GPtrArray* args, gpointer self);
  static JSCValue* OnAwaitUi(GPtrArray* args, gpointer self);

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
  // Turns the host's answer into a script value (new reference) or throws.
  JSCValue* TakeResult(const wire::CallResult& result);
  // Throws `text` in the page; answers undefined.
  JSCValue* Throw(const char* text);
  JSCValue* Helper(const char* name, std::vector<JSCValue*> args);
  JSCValue* NewFunction(const char* name, GCallback callback);
  // The live context a native callback belongs to, or nullptr.
  static PageContext* FromCallback(gpointer handle);

  // What one message may still carry while its values are converted.
  using Conversion = wire::ValueBudget;
  // The [JSON text, objects, count] of bridge.js's entries() and items().
  struct FlatList {
    explicit FlatList(JSCValue* helper_result) : result(helper_result) {}
    ~FlatList();
    bool Read(PageContext* page);  // false when the helper gave no such pair

    JSCValue* result;
    JSCValue* objects = nullptr;
    std::string text;
    uint32_t count = 0;  // entries or items in the text
    uint32_t next_object = 0;
  };
  // False (with the error noted) when one more value at `depth` passes a limit.
  static bool Count(int depth, Conversion* conversion);
  wire::WireValue ToWire(JSCValue* value, int depth, Conversion* conversion);
  wire::WireValue NextFlatValue(wire::FlatValueReader* reader, FlatList* list, int depth,
                                Conversion* conversion);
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
