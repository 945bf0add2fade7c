#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bridge/page/PageCodec.h"
#include "bridge/page/PageDispatcher.h"
#include "bridge/protocol/Channel.h"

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
// bridge.js and the native functions its proxies call to reach the host. Its
// codec converts values; its dispatcher serves the host's requests into the
// context. Uses only the JavaScriptCore GLib API.
class PageContext {
 public:
  PageContext(wire::Channel* channel, PageContextLookup* lookup, uint32_t id, JSCContext* context);
  ~PageContext();
  PageContext(const PageContext&) = delete;
  PageContext& operator=(const PageContext&) = delete;

  uint32_t id() const { return id_; }
  JSCContext* context() const { return context_; }
  // The host's requests into this context.
  PageDispatcher& requests() { return *requests_; }

 private:
  static JSCValue* OnExecute(GPtrArray* args, gpointer self);
  static JSCValue* OnGet(GPtrArray* args, gpointer self);
  static JSCValue* OnSet(GPtrArray* args, gpointer self);
  static JSCValue* OnRelease(GPtrArray* args, gpointer self);
  static JSCValue* OnHostWaiting(GPtrArray* args, gpointer self);
  static JSCValue* OnDialog(GPtrArray* args, gpointer self);
  static JSCValue* OnWaitsForUi(GPtrArray* args, gpointer self);
  static JSCValue* OnAwaitUi(GPtrArray* args, gpointer self);

  // Turns the host's answer into a script value (new reference) or throws.
  JSCValue* TakeResult(const wire::CallResult& result);
  // Throws `text` in the page; answers undefined.
  JSCValue* Throw(const char* text);
  JSCValue* NewFunction(const char* name, GCallback callback);
  // The live context a native callback belongs to, or nullptr.
  static PageContext* FromCallback(gpointer handle);

  wire::Channel* channel_;
  PageContextLookup* lookup_;
  uint32_t id_;
  JSCContext* context_;
  JSCValue* helpers_ = nullptr;
  JSCValue* global_ = nullptr;
  std::unique_ptr<PageCodec> codec_;
  std::unique_ptr<PageDispatcher> requests_;
};

}  // namespace nimbral
