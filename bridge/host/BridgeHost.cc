/*
 * Keeps the process's one registry of web-process connections, keyed by each connection's own
 * address. AddConnection wires each new connection to the host's hooks and to the engine's dialog
 * runner and UI pump. The closed hook removes the connection again, which drops the host's
 * reference to it. The constructor installs a page-wait marker, so the engine can flag the
 * connection serving a page as waiting for the UI process for as long as the returned mark lives.
 * The token is made on first request and reused for every connection.
 */
#include "bridge/host/BridgeHost.h"

#include <sys/random.h>

#include <cstdio>
#include <cstdlib>

#include "core/CommandLine.h"
#include "core/Log.h"
#include "engine/ScriptBridgePort.h"

namespace nimbral {

namespace {

// Marks a web process as waiting for the UI process while it is held.
class ConnectionWaitMark : public PageWaitMark {
 public:
  // Holds only a weak reference, so a mark never keeps a closed connection alive; if the
  // connection is already gone, or goes before the mark ends, setting and clearing the flag are
  // skipped.
  explicit ConnectionWaitMark(std::weak_ptr<BridgeConnection> connection)
      : connection_(std::move(connection)) {
    if (auto held = connection_.lock()) held->set_waits_for_ui(true);
  }
  ~ConnectionWaitMark() override {
    if (auto held = connection_.lock()) held->set_waits_for_ui(false);
  }

 private:
  std::weak_ptr<BridgeConnection> connection_;
};

}  // namespace

// Fills 32 bytes from the kernel, looping because getrandom may return fewer bytes than asked,
// then writes each byte as two lowercase hex digits, giving 64 characters.
std::string MakeBridgeToken() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  std::string hex;
  char pair[3];
  for (unsigned char b : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  return hex;
}

BridgeHost* BridgeHost::GetInstance() {
  static BridgeHost* instance = new BridgeHost();  // kept until exit
  return instance;
}

// The switch is parsed with strtol and kept only in 1..599999 ms: "250" gives 250, while "0",
// "abc" or "900000" leave the default.
BridgeHost::BridgeHost() : call_timeout_ms_(kDefaultCallTimeoutMs) {
  std::string value = CommandLine::ForCurrentProcess().GetSwitchValue("bridge-call-timeout-ms");
  if (!value.empty()) {
    long ms = std::strtol(value.c_str(), nullptr, 10);
    if (ms > 0 && ms < 600000) call_timeout_ms_ = static_cast<int>(ms);
  }
  SetPageWaitMarker([this](uint64_t page_id) -> std::unique_ptr<PageWaitMark> {
    return std::make_unique<ConnectionWaitMark>(FindConnectionOfPage(page_id));
  });
}

const std::string& BridgeHost::token() {
  if (token_.empty()) token_ = MakeBridgeToken();
  return token_;
}

void BridgeHost::SetContextCreatedHook(BridgeConnection::ContextCreatedHook hook) {
  context_created_ = std::move(hook);
}

void BridgeHost::set_host_page_urls(const HostPageUrls* urls) {
  host_page_urls_ = urls;
  for (const auto& entry : connections_) entry.second->set_host_page_urls(urls);
}

std::shared_ptr<BridgeConnection> BridgeHost::AddConnection(int fd) {
  auto connection = std::make_shared<BridgeConnection>(fd, token(), call_timeout_ms_);
  // These lambdas read the host's hook when they are called, so a hook set after a connection was
  // added still reaches that connection.
  connection->set_context_created_hook([this](CefRefPtr<CefV8Context> context) {
    if (context_created_) context_created_(context);
  });
  connection->set_closed_hook([this](BridgeConnection* closed) { RemoveConnection(closed); });
  connection->set_console_hook(
      [this](const std::string& message, const std::string& source, int line) {
        if (console_) console_(message, source, line);
      });
  // The engine's runner and pump are looked up on each call; answering false tells the connection
  // that none is installed.
  connection->set_dialog_hook([](const ScriptDialogRequest& request, ScriptDialogAnswer* answer) {
    const ScriptDialogRunner& runner = GetScriptDialogRunner();
    if (!runner) return false;
    *answer = runner(request);
    return true;
  });
  connection->set_ui_pump([](int timeout_ms, const std::function<bool()>& done) {
    const UiPump& pump = GetUiPump();
    if (!pump) return false;
    pump(timeout_ms, done);
    return true;
  });
  connection->set_host_page_urls(host_page_urls_);
  connections_[connection.get()] = connection;
  return connection;
}

// Linear scan that returns the first connection with that fd.
std::shared_ptr<BridgeConnection> BridgeHost::FindConnection(int fd) const {
  for (const auto& entry : connections_) {
    if (entry.first->fd() == fd) return entry.second;
  }
  return nullptr;
}

// Copies the shared pointers, so callers can iterate while connections close and remove themselves
// from the map.
std::vector<std::shared_ptr<BridgeConnection>> BridgeHost::connections() const {
  std::vector<std::shared_ptr<BridgeConnection>> all;
  for (const auto& entry : connections_) all.push_back(entry.second);
  return all;
}

std::shared_ptr<BridgeConnection> BridgeHost::FindConnectionOfPage(uint64_t page_id) const {
  for (const auto& entry : connections_) {
    if (entry.second->ServesPage(page_id)) return entry.second;
  }
  return nullptr;
}

void BridgeHost::RemoveConnection(BridgeConnection* connection) { connections_.erase(connection); }

}  // namespace nimbral
