#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "bridge/host/CefV8.h"
#include "bridge/protocol/Channel.h"

namespace nimbral {

class BridgeConnection;

// The host's value codec for one connection: turns the host's script values
// into wire values and back, within one script context of the web process.
//
// Values cross by copy except functions, the global object and host objects
// with behaviour (functions, accessors, user data), which cross by reference:
// the codec keeps such host objects per context under ids ("exports") until
// the page releases them or leaves the context; page functions and the global
// object come back as references that call through the connection.
// UI thread only.
class HostCodec {
 public:
  // What one message may still carry while values are converted for it.
  using Budget = wire::ValueBudget;

  explicit HostCodec(BridgeConnection* connection);
  ~HostCodec();
  HostCodec(const HostCodec&) = delete;
  HostCodec& operator=(const HostCodec&) = delete;

  // Script strings cross exactly (NUL and unpaired surrogates included).
  static std::string WireText(const CefString& text);
  static CefString TextFromWire(const std::string& text);

  // Without a budget, a value gets one of its own.
  wire::WireValue ToWire(const CefRefPtr<CefV8Value>& value, uint32_t context_id,
                         Budget* budget = nullptr);
  CefRefPtr<CefV8Value> FromWire(const wire::WireValue& value, uint32_t context_id);
  // The outcome of a call into page script as a function call's result: true
  // with `retval` or `exception`, false when the function could not run.
  bool TakeCallResult(const wire::CallResult& result, uint32_t context_id,
                      CefRefPtr<CefV8Value>& retval, CefString& exception);

  // The exports of a context live from OpenContext until CloseContext.
  void OpenContext(uint32_t context_id);
  void CloseContext(uint32_t context_id);
  // The exported object `object_id` of a live context, or nullptr.
  CefRefPtr<CefV8Value> FindExport(uint32_t context_id, uint32_t object_id);
  // The page no longer holds the object.
  void ReleaseExport(uint32_t context_id, uint32_t object_id);

 private:
  struct Exports {
    std::map<uint32_t, CefRefPtr<CefV8Value>> exports;
    std::map<const CefV8Value*, uint32_t> export_ids;
    // Host functions standing in for functions of other contexts.
    std::map<const CefV8Value*, CefRefPtr<CefV8Value>> forwarders;
    uint32_t next_export_id = 1;
  };

  Exports* FindExports(uint32_t context_id);
  uint32_t Export(Exports* record, const CefRefPtr<CefV8Value>& value);
  CefRefPtr<CefV8Value> Forwarder(Exports* record, const CefRefPtr<CefV8Value>& function);
  wire::WireValue ToWireAt(const CefRefPtr<CefV8Value>& value, Exports* record, uint32_t context_id,
                           int depth, Budget* budget);
  CefRefPtr<CefV8Value> FromWireAt(const wire::WireValue& value, uint32_t context_id, int depth);

  BridgeConnection* connection_;
  std::map<uint32_t, Exports> tables_;  // of the live contexts
};

}  // namespace nimbral
