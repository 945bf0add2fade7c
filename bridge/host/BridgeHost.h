#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/host/BridgeConnection.h"
#include "engine/ScriptDialog.h"
#include "engine/UiPump.h"

namespace nimbral {

// The host's side of the script bridge: the web processes' connections, the
// token they must present, and the hook that gives each new script context its
// objects. One per process, UI thread only.
class BridgeHost {
 public:
  static BridgeHost* GetInstance();

  // Default time a call into a page may take before it counts as undefined;
  // switch "bridge-call-timeout-ms" overrides it.
  static constexpr int kDefaultCallTimeoutMs = 5000;

  // The random token every web process must present first (made on first use).
  const std::string& token();

  void SetContextCreatedHook(BridgeConnection::ContextCreatedHook hook);
  // Every console message of every page.
  void SetConsoleHook(BridgeConnection::ConsoleHook hook) { console_ = std::move(hook); }
  void set_call_timeout_ms(int timeout_ms) { call_timeout_ms_ = timeout_ms; }
  int call_timeout_ms() const { return call_timeout_ms_; }
  // Shows the dialogs pages hand over while the host waits for them; without
  // one, pages show their dialogs themselves. The engine's runner
  // (SetScriptDialogRunner): the engine installs it while it runs.
  void set_script_dialog_runner(ScriptDialogRunner runner) {
    SetScriptDialogRunner(std::move(runner));
  }
  const ScriptDialogRunner& script_dialog_runner() const { return GetScriptDialogRunner(); }
  // Serves the UI process's own work (the toolkit's main loop) while a page
  // the host waits for waits for the UI process itself; without one, such a
  // page waits until the host's call times out. The engine's pump (SetUiPump).
  using UiPump = nimbral::UiPump;
  void set_ui_pump(UiPump pump) { SetUiPump(std::move(pump)); }
  // What the host knows of its pages' addresses (set by the host at start);
  // without it no main frame's address counts as known to the host.
  void set_host_page_urls(const HostPageUrls* urls);

  // Takes a connected socket from a web process (or a test's socket pair).
  std::shared_ptr<BridgeConnection> AddConnection(int fd);
  std::shared_ptr<BridgeConnection> FindConnection(int fd) const;
  size_t connection_count() const { return connections_.size(); }
  std::vector<std::shared_ptr<BridgeConnection>> connections() const;
  // The connection of the web process that has a script context of page
  // `page_id`, or nullptr.
  std::shared_ptr<BridgeConnection> FindConnectionOfPage(uint64_t page_id) const;

 private:
  BridgeHost();
  void RemoveConnection(BridgeConnection* connection);

  std::string token_;
  int call_timeout_ms_;
  const HostPageUrls* host_page_urls_ = nullptr;
  BridgeConnection::ContextCreatedHook context_created_;
  BridgeConnection::ConsoleHook console_;
  std::map<BridgeConnection*, std::shared_ptr<BridgeConnection>> connections_;
};

// A fresh random token (hex of 32 random bytes).
std::string MakeBridgeToken();

}  // namespace nimbral
