#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/BridgeConnection.h"
#include "engine/ScriptDialog.h"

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
  // one, pages show their dialogs themselves.
  void set_script_dialog_runner(ScriptDialogRunner runner) { dialog_runner_ = std::move(runner); }
  const ScriptDialogRunner& script_dialog_runner() const { return dialog_runner_; }
  // Serves the UI process's own work (the toolkit's main loop) while a page
  // the host waits for waits for the UI process itself; without one, such a
  // page waits until the host's call times out.
  using UiPump = std::function<void(int timeout_ms, const std::function<bool()>& done)>;
  void set_ui_pump(UiPump pump) { ui_pump_ = std::move(pump); }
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
  ScriptDialogRunner dialog_runner_;
  UiPump ui_pump_;
  const HostPageUrls* host_page_urls_ = nullptr;
  BridgeConnection::ContextCreatedHook context_created_;
  BridgeConnection::ConsoleHook console_;
  std::map<BridgeConnection*, std::shared_ptr<BridgeConnection>> connections_;
};

// While one exists, the web process of page `page_id` waits for the UI process
// (WebKit asked the UI for a new window, a dialog or a decision and the page's
// script stands still until the answer). Such a process cannot answer a call,
// so calls into it fail at once instead of waiting for the time-out; it is
// not counted as unresponsive for that.
class ScopedPageWaitsForUi {
 public:
  explicit ScopedPageWaitsForUi(uint64_t page_id);
  ~ScopedPageWaitsForUi();
  ScopedPageWaitsForUi(const ScopedPageWaitsForUi&) = delete;
  ScopedPageWaitsForUi& operator=(const ScopedPageWaitsForUi&) = delete;

 private:
  std::weak_ptr<BridgeConnection> connection_;
};

// A fresh random token (hex of 32 random bytes).
std::string MakeBridgeToken();

}  // namespace nimbral
