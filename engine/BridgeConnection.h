#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/CefV8.h"
#include "engine/HostPageUrls.h"
#include "engine/ScriptDialog.h"
#include "engine/wire/Channel.h"

namespace nimbral {

class BridgeContext;

// The host's end of one web process's bridge connection. It authenticates the
// process, keeps the script contexts the process reports, serves the page's
// calls into host objects and carries the host's calls into page script.
//
// Values cross by copy except functions, the global object and host objects
// with behaviour (functions, accessors, user data), which cross by reference:
// the host keeps such objects per context under ids ("exports") until the page
// leaves the context.
//
// UI thread only. Every entry point keeps the connection alive while it runs,
// because closing it (malformed input, dead peer) drops it from the host.
class BridgeConnection : public wire::Channel::Delegate,
                         public std::enable_shared_from_this<BridgeConnection> {
 public:
  using ContextCreatedHook = std::function<void(CefRefPtr<CefV8Context>)>;
  using ClosedHook = std::function<void(BridgeConnection*)>;
  // Shows a dialog a page hands over; false when no one can show it.
  using DialogHook = std::function<bool(const ScriptDialogRequest&, ScriptDialogAnswer*)>;
  // Runs the UI process's main loop until `done` holds or `timeout_ms` passes;
  // false when there is no main loop to run (tests).
  using UiPump = std::function<bool(int timeout_ms, const std::function<bool()>& done)>;

  BridgeConnection(int fd, std::string token, int call_timeout_ms);
  ~BridgeConnection() override;

  void set_context_created_hook(ContextCreatedHook hook) { context_created_ = std::move(hook); }
  void set_closed_hook(ClosedHook hook) { closed_ = std::move(hook); }
  void set_dialog_hook(DialogHook hook) { dialog_ = std::move(hook); }
  void set_ui_pump(UiPump pump) { ui_pump_ = std::move(pump); }
  void set_host_page_urls(const HostPageUrls* urls) { host_page_urls_ = urls; }
  // A page wrote to its console: message, source URL, line.
  using ConsoleHook = std::function<void(const std::string&, const std::string&, int)>;
  void set_console_hook(ConsoleHook hook) { console_ = std::move(hook); }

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

  // Host → page operations used by the context and reference objects.
  wire::CallResult CallPage(wire::MessageType type, std::vector<wire::WireValue> fields);
  void ReleasePageFunction(uint32_t context_id, uint32_t function_id);
  // Host → page messages without a reply; false when not sent.
  bool PostToPage(wire::MessageType type, std::vector<wire::WireValue> fields);
  bool IsContextValid(uint32_t context_id) const;
  CefRefPtr<CefV8Context> FindContext(uint32_t context_id) const;
  std::vector<CefRefPtr<CefV8Context>> contexts() const;
  void set_call_timeout_ms(int timeout_ms) {
    call_timeout_ms_ = timeout_ms;
    channel_.set_timeout_ms(timeout_ms);
  }

  // What one message may still carry while values are converted for it, and
  // the limit that refused a value, if one did (see wire::kMaxValueDepth).
  struct WireBudget {
    int values = wire::kMaxValuesPerMessage;
    size_t bytes = wire::kMaxFrameBytes;
    const char* error = nullptr;
  };
  // Conversions between the host's values and the wire, within one context.
  // Without a budget, a value gets one of its own.
  wire::WireValue ToWire(const CefRefPtr<CefV8Value>& value, uint32_t context_id,
                         WireBudget* budget = nullptr);
  CefRefPtr<CefV8Value> FromWire(const wire::WireValue& value, uint32_t context_id);
  // The outcome of a call into page script as a function call's result: true
  // with `retval` or `exception`, false when the function could not run.
  bool TakeCallResult(const wire::CallResult& result, uint32_t context_id,
                      CefRefPtr<CefV8Value>& retval, CefString& exception);

 private:
  struct ContextRecord {
    std::shared_ptr<BridgeContext> context;
    std::map<uint32_t, CefRefPtr<CefV8Value>> exports;
    std::map<const CefV8Value*, uint32_t> export_ids;
    // Host functions standing in for functions of other contexts.
    std::map<const CefV8Value*, CefRefPtr<CefV8Value>> forwarders;
    uint32_t next_export_id = 1;
  };

  // wire::Channel::Delegate
  void OnRequest(wire::Channel* channel, wire::MessageType type,
                 std::vector<wire::WireValue>& fields,
                 std::vector<wire::WireValue>* reply) override;
  void OnClosed(wire::Channel* channel, const std::string& reason) override;

  void OnHello(std::vector<wire::WireValue>& fields, std::vector<wire::WireValue>* reply);
  void OnContextCreated(std::vector<wire::WireValue>& fields, std::vector<wire::WireValue>* reply);
  void OnContextReleased(std::vector<wire::WireValue>& fields);
  void OnConsoleMessage(std::vector<wire::WireValue>& fields);
  void OnWaitsForUi(std::vector<wire::WireValue>& fields);
  void OnReleaseObject(std::vector<wire::WireValue>& fields);
  void OnExecute(std::vector<wire::WireValue>& fields, std::vector<wire::WireValue>* reply);
  // The accessor property that a property read or write names.
  struct AccessorTarget {
    uint32_t context_id = 0;
    CefRefPtr<CefV8Value> object;
    CefString name;
    const CefV8Value::Property* property = nullptr;
  };
  // Resolves the target of a read or write; false when the message was malformed
  // (connection closed) or the property is gone (reply filled).
  bool FindAccessorProperty(const std::vector<wire::WireValue>& fields, const char* malformed,
                            std::vector<wire::WireValue>* reply, AccessorTarget* target);
  void OnGet(std::vector<wire::WireValue>& fields, std::vector<wire::WireValue>* reply);
  void OnSet(std::vector<wire::WireValue>& fields, std::vector<wire::WireValue>* reply);
  void OnRunDialog(std::vector<wire::WireValue>& fields, std::vector<wire::WireValue>* reply);
  void OnAwaitUi(std::vector<wire::WireValue>& fields);

  // The record of a live context, or nullptr.
  ContextRecord* FindRecord(uint32_t context_id);
  // The exported object `object_id` of a live context, or nullptr.
  CefRefPtr<CefV8Value> FindExport(uint32_t context_id, uint32_t object_id);
  uint32_t Export(ContextRecord* record, const CefRefPtr<CefV8Value>& value);
  CefRefPtr<CefV8Value> Forwarder(ContextRecord* record, const CefRefPtr<CefV8Value>& function);
  wire::WireValue ToWireAt(const CefRefPtr<CefV8Value>& value, ContextRecord* record,
                           uint32_t context_id, int depth, WireBudget* budget);
  CefRefPtr<CefV8Value> FromWireAt(const wire::WireValue& value, uint32_t context_id, int depth);
  void InvalidateContext(uint32_t context_id);

  // Runs a page's call into the host one nesting level deeper (see
  // ScopedCallLevel); refused or cut short, it ends with that exception.
  bool RunAtNextLevel(const std::function<bool()>& run, CefString& exception);
  void ReplyWithResult(std::vector<wire::WireValue>* reply, bool handled,
                       const CefRefPtr<CefV8Value>& result, const CefString& exception,
                       uint32_t context_id);

  wire::Channel channel_;
  bool timed_out_ = false;
  int waits_for_ui_ = 0;       // marks of the engine (ScopedPageWaitsForUi)
  int page_waits_for_ui_ = 0;  // the page's own word (WaitsForUi)
  bool refused_while_waiting_ = false;
  uint64_t frames_at_time_out_ = 0;
  std::string token_;
  bool authenticated_ = false;
  std::map<uint32_t, ContextRecord> contexts_;
  ContextCreatedHook context_created_;
  ClosedHook closed_;
  DialogHook dialog_;
  UiPump ui_pump_;
  int call_timeout_ms_ = 0;
  bool page_awaits_ui_ = false;  // the page said it waits for the UI process
  const HostPageUrls* host_page_urls_ = nullptr;
  ConsoleHook console_;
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
