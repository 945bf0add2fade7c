#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/host/CefV8.h"
#include "bridge/host/HostCodec.h"
#include "bridge/host/HostDispatcher.h"
#include "bridge/host/HostPageUrls.h"
#include "bridge/protocol/Channel.h"
#include "engine/ScriptDialog.h"

namespace nimbral {

class BridgeContext;

// The host's end of one web process's bridge connection: the channel, the
// process's script contexts and whether it can answer now. Its codec
// (HostCodec) converts values; its dispatcher (HostDispatcher) does what the
// page's requests ask; the host's calls into page script go out through it.
//
// UI thread only. Every entry point keeps the connection alive while it runs,
// because closing it (malformed input, dead peer) drops it from the host.
class BridgeConnection : public wire::Channel::Delegate,
                         public std::enable_shared_from_this<BridgeConnection> {
 public:
  using ContextCreatedHook = HostDispatcher::ContextCreatedHook;
  using ClosedHook = std::function<void(BridgeConnection*)>;
  using DialogHook = HostDispatcher::DialogHook;
  using UiPump = HostDispatcher::UiPump;
  using ConsoleHook = HostDispatcher::ConsoleHook;

  BridgeConnection(int fd, std::string token, int call_timeout_ms);
  ~BridgeConnection() override;

  void set_context_created_hook(ContextCreatedHook hook) {
    requests_.set_context_created_hook(std::move(hook));
  }
  void set_closed_hook(ClosedHook hook) { closed_ = std::move(hook); }
  void set_dialog_hook(DialogHook hook) { requests_.set_dialog_hook(std::move(hook)); }
  void set_ui_pump(UiPump pump) { requests_.set_ui_pump(std::move(pump)); }
  void set_host_page_urls(const HostPageUrls* urls) { host_page_urls_ = urls; }
  void set_console_hook(ConsoleHook hook) { requests_.set_console_hook(std::move(hook)); }

  // Serves what the web process has sent (call when the socket is readable).
  void ServeReady();
  void Close(const std::string& reason);
  bool closed() const { return channel_.closed(); }
  // Input read and not served yet (see wire::Channel::has_pending_input).
  bool has_pending_input() const { return channel_.has_pending_input(); }
  int fd() const { return channel_.fd(); }
  bool authenticated() const { return authenticated_; }
  // True from a call into the page that timed out until the page sends
  // anything again. Meanwhile calls into its pages fail at once, so a hung
  // page costs one time-out, however many listeners it has.
  bool unresponsive() const;
  // Whether one of the process's script contexts belongs to page `page_id`.
  bool ServesPage(uint64_t page_id) const;
  // Nested marks that the web process waits for the UI process (see
  // ScopedPageWaitsForUi): meanwhile calls into it fail at once.
  void set_waits_for_ui(bool waits);
  bool waits_for_ui() const { return waits_for_ui_ > 0 || page_waits_for_ui_ > 0; }

  // Host → page operations used by the context and reference objects: a
  // declared message (a struct of WireMessages.h), or its type and fields.
  wire::CallResult CallPage(wire::MessageType type, std::vector<wire::WireValue> fields);
  template <typename Message>
  wire::CallResult CallPage(Message message) {
    return CallPage(Message::kType, wire::Encode(std::move(message)));
  }
  void ReleasePageFunction(uint32_t context_id, uint32_t function_id);
  // Host → page messages without a reply; false when not sent.
  bool PostToPage(wire::MessageType type, std::vector<wire::WireValue> fields);
  template <typename Message>
  bool PostToPage(Message message) {
    return PostToPage(Message::kType, wire::Encode(std::move(message)));
  }
  bool IsContextValid(uint32_t context_id) const;
  CefRefPtr<CefV8Context> FindContext(uint32_t context_id) const;
  std::vector<CefRefPtr<CefV8Context>> contexts() const;
  void set_call_timeout_ms(int timeout_ms) {
    call_timeout_ms_ = timeout_ms;
    channel_.set_timeout_ms(timeout_ms);
  }

  // Conversions between the host's values and the wire.
  HostCodec& codec() { return codec_; }

 private:
  friend class HostDispatcher;

  // wire::Channel::Delegate: a request is decoded and served by the dispatcher.
  void OnRequest(wire::Channel* channel, wire::MessageType type,
                 std::vector<wire::WireValue>& fields,
                 std::vector<wire::WireValue>* reply) override;
  void OnClosed(wire::Channel* channel, const std::string& reason) override;

  // Where a context the page announces lives, as far as the host knows it.
  ScriptFrame FrameOfContext(const wire::msg::ContextCreated& message) const;
  void AddContext(std::shared_ptr<BridgeContext> context);
  void InvalidateContext(uint32_t context_id);

  wire::Channel channel_;
  bool timed_out_ = false;
  int waits_for_ui_ = 0;       // marks of the engine (ScopedPageWaitsForUi)
  int page_waits_for_ui_ = 0;  // the page's own word (WaitsForUi)
  bool refused_while_waiting_ = false;
  uint64_t frames_at_time_out_ = 0;
  bool authenticated_ = false;
  std::map<uint32_t, std::shared_ptr<BridgeContext>> contexts_;
  ClosedHook closed_;
  const HostPageUrls* host_page_urls_ = nullptr;
  int call_timeout_ms_ = 0;
  HostCodec codec_;
  HostDispatcher requests_;
};

// A script context of a web process, as the host sees it.
class BridgeContext : public CefV8Context {
 public:
  BridgeContext(std::weak_ptr<BridgeConnection> connection, uint32_t id, ScriptFrame frame);

  CefRefPtr<CefV8Value> GetGlobal() override;
  const ScriptFrame& GetFrame() const override { return frame_; }
  bool IsValid() const override;
  bool IsSame(CefRefPtr<CefV8Context> that) const override;

  uint32_t id() const { return id_; }
  const std::weak_ptr<BridgeConnection>& connection() const { return connection_; }
  void Invalidate() { valid_ = false; }

 private:
  std::weak_ptr<BridgeConnection> connection_;
  uint32_t id_;
  ScriptFrame frame_;
  bool valid_ = true;
  CefRefPtr<CefV8Value> global_;
};

// A page object (a function or the global object) reached through a connection.
class BridgePageObject : public V8RemoteObject {
 public:
  enum class Kind { kFunction, kGlobal };
  BridgePageObject(std::weak_ptr<BridgeConnection> connection, uint32_t context_id, Kind kind,
                   uint32_t id);
  ~BridgePageObject() override;

  bool IsFunction() const override { return kind_ == Kind::kFunction; }
  bool Has(const CefString& key) override;
  CefRefPtr<CefV8Value> Get(const CefString& key) override;
  bool Set(const CefString& key, CefRefPtr<CefV8Value> value, int attribute) override;
  bool DefineUnlessPresent(const CefString& key, CefRefPtr<CefV8Value> value,
                           int attribute) override;
  bool Call(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
            CefRefPtr<CefV8Value>& retval, CefString& exception) override;
  bool IsSame(const V8RemoteObject& other) const override;
  size_t IdentityHash() const override;
  bool SharesCallsWith(const V8RemoteObject& other) const override;
  bool CallListeners(const std::vector<CefRefPtr<CefV8Value>>& functions,
                     const CefV8ValueList& arguments, int32_t stop_mask,
                     std::vector<int32_t>* results) override;

  const BridgeConnection* connection_for_encoding() const { return connection_.lock().get(); }
  uint32_t context_id() const { return context_id_; }
  Kind kind() const { return kind_; }
  uint32_t id() const { return id_; }

 private:
  std::weak_ptr<BridgeConnection> connection_;
  const BridgeConnection* connection_key_;
  uint32_t context_id_;
  Kind kind_;
  uint32_t id_;
};

}  // namespace nimbral
