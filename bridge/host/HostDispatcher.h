#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bridge/host/CefV8.h"
#include "bridge/host/HostCodec.h"
#include "bridge/protocol/WireMessages.h"
#include "engine/ScriptDialog.h"

namespace nimbral {

class BridgeConnection;

// What each request of a web process does on the host: the greeting, script
// contexts announced and released, calls of host functions, reads and writes
// of accessor properties, released objects, dialogs, console messages and
// the page's notices that it waits for the UI process. Requests arrive
// decoded (wire::Dispatch); a malformed one closes the connection. Part of
// one BridgeConnection, whose state it keeps; UI thread only.
class HostDispatcher : public wire::HostRequests {
 public:
  using ContextCreatedHook = std::function<void(CefRefPtr<CefV8Context>)>;
  // Shows a dialog a page hands over; false when no one can show it.
  using DialogHook = std::function<bool(const ScriptDialogRequest&, ScriptDialogAnswer*)>;
  // Runs the UI process's main loop until `done` holds or `timeout_ms` passes;
  // false when there is no main loop to run (tests).
  using UiPump = std::function<bool(int timeout_ms, const std::function<bool()>& done)>;
  // A page wrote to its console: message, source URL, line.
  using ConsoleHook = std::function<void(const std::string&, const std::string&, int)>;

  HostDispatcher(BridgeConnection& connection, std::string token);
  HostDispatcher(const HostDispatcher&) = delete;
  HostDispatcher& operator=(const HostDispatcher&) = delete;

  void set_context_created_hook(ContextCreatedHook hook) { context_created_ = std::move(hook); }
  void set_dialog_hook(DialogHook hook) { dialog_ = std::move(hook); }
  void set_ui_pump(UiPump pump) { ui_pump_ = std::move(pump); }
  void set_console_hook(ConsoleHook hook) { console_ = std::move(hook); }

  // wire::HostRequests
  void OnMalformed(wire::MessageType type) override;
  void OnHello(wire::msg::Hello& message, std::vector<wire::WireValue>* reply) override;
  void OnContextCreated(wire::msg::ContextCreated& message,
                        std::vector<wire::WireValue>* reply) override;
  void OnContextReleased(wire::msg::ContextReleased& message) override;
  void OnConsoleMessage(wire::msg::ConsoleMessage& message) override;
  void OnWaitsForUi(wire::msg::WaitsForUi& message) override;
  void OnReleaseObject(wire::msg::ReleaseObject& message) override;
  void OnExecute(wire::msg::Execute& message, std::vector<wire::WireValue>* reply) override;
  void OnGet(wire::msg::Get& message, std::vector<wire::WireValue>* reply) override;
  void OnSet(wire::msg::Set& message, std::vector<wire::WireValue>* reply) override;
  void OnRunDialog(wire::msg::RunDialog& message, std::vector<wire::WireValue>* reply) override;
  void OnAwaitUi(wire::msg::AwaitUi& message) override;

 private:
  // The accessor property that a property read or write names.
  struct AccessorTarget {
    uint32_t context_id = 0;
    CefRefPtr<CefV8Value> object;
    CefString name;
    const CefV8Value::Property* property = nullptr;
  };
  // Resolves the target of a read or write; false (reply filled) when the
  // property is gone.
  bool FindAccessorProperty(uint32_t context_id, uint32_t object_id,
                            const std::string& property_name, std::vector<wire::WireValue>* reply,
                            AccessorTarget* target);
  // Runs a page's call into the host one nesting level deeper (see
  // ScopedCallLevel); refused or cut short, it ends with that exception.
  bool RunAtNextLevel(const std::function<bool()>& run, CefString& exception);
  void ReplyWithResult(std::vector<wire::WireValue>* reply, bool handled,
                       const CefRefPtr<CefV8Value>& result, const CefString& exception,
                       uint32_t context_id);
  HostCodec& codec();

  BridgeConnection& connection_;
  std::string token_;
  ContextCreatedHook context_created_;
  DialogHook dialog_;
  UiPump ui_pump_;
  ConsoleHook console_;
  bool page_awaits_ui_ = false;  // the page said it waits for the UI process
};

}  // namespace nimbral
