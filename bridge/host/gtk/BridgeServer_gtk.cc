/*
 * Opens the Unix socket that web processes connect to, and serves it from the GLib main loop. The
 * constructor registers the view URL lookup and then listens; a failure there is only logged. For
 * each accepted client, BridgeHost makes a shared connection. Two GLib sources then hold only weak
 * references to that connection: a readiness watch that serves its input until it closes, and a
 * one-shot deadline that closes it if it has not authenticated by then. The destructor removes the
 * listen source, closes the socket and removes the folder.
 */
#include "bridge/host/gtk/BridgeServer_gtk.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "bridge/host/BridgeHost.h"
#include "bridge/host/BridgeServer.h"
#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "engine/PageViewUrls.h"
#include "engine/gtk/PageView_gtk.h"

namespace nimbral {
namespace {

using WeakConnection = std::weak_ptr<BridgeConnection>;

// Destroy notify shared by the watch and the deadline source; each source owns its own heap
// WeakConnection, so neither keeps the connection alive.
void DeleteWeakConnection(gpointer data) { delete static_cast<WeakConnection*>(data); }

// The URL of the view that shows page `page_id`, from the UI process's own
// records.
bool ViewUrlOfPage(uint64_t page_id, std::string* url) {
  WebKitWebView* view = FindPageView(page_id);
  // No view for the page, or a view with no URI yet, both give false.
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!uri) return false;
  *url = uri;
  return true;
}

// The folders the socket's own folder may go into, in order: the runtime
// directory, then short ones for a runtime directory whose path leaves no
// room for the socket's name in a socket address.
std::vector<std::string> SocketParents() {
  std::vector<std::string> parents;
  const std::string runtime = g_get_user_runtime_dir();
  // The runtime directory is made (0700) before it is offered, so MakeBridgeSocketFolder can place
  // its folder there.
  g_mkdir_with_parents(runtime.c_str(), 0700);
  for (const std::string& parent : {runtime, std::string(g_get_tmp_dir()), std::string("/tmp")}) {
    // Duplicates are dropped and first order is kept; when the temporary folder is /tmp the list
    // has two entries, not three.
    if (std::find(parents.begin(), parents.end(), parent) == parents.end()) {
      parents.push_back(parent);
    }
  }
  return parents;
}

}  // namespace

std::unique_ptr<WebProcessEndpoint> CreateBridgeServer() {
  return std::make_unique<BridgeServerGtk>();
}

BridgeServerGtk::BridgeServerGtk() {
  // The lookup is registered before listening, so it is in place before any web process can
  // connect.
  SetPageViewUrlLookup(&ViewUrlOfPage);
  std::string reason;
  // On failure listen_fd_ stays -1, so is_listening() reports false and the rest of the UI process
  // runs without a bridge.
  if (!Listen(&reason)) {
    NIMBRAL_LOG(kLogError) << "BridgeServerGtk::Listen cannot open the bridge socket: " << reason
                           << "; pages get no host objects";
  }
}

BridgeServerGtk::~BridgeServerGtk() {
  // The source is removed before the descriptor is closed, so GLib never polls a closed fd.
  if (listen_source_) g_source_remove(listen_source_);
  if (listen_fd_ >= 0) close(listen_fd_);
  RemoveBridgeSocketFolder(place_);
}

const std::string& BridgeServerGtk::token() { return BridgeHost::GetInstance()->token(); }

bool BridgeServerGtk::Listen(std::string* reason) {
  if (!MakeBridgeSocketFolder(SocketParents(), &place_)) {
    *reason = place_.reason;
    return false;
  }
  if (place_.fallback) {
    NIMBRAL_LOG(kLogWarning) << "BridgeServerGtk: the bridge socket is in " << place_.directory
                             << ", not in the runtime directory (" << place_.reason << ")";
  }
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, place_.socket_path.c_str());  // the length is checked
  // Non-blocking, because accepts and reads run on the main loop; close-on-exec, so child
  // processes do not inherit the socket.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // Short-circuit order: bind is only tried on a valid fd and listen only after a bind; errno is
  // that of the step that failed.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 16) != 0) {
    *reason = std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  socket_path_ = place_.socket_path;
  listen_fd_ = fd;
  listen_source_ = g_unix_fd_add(fd, G_IO_IN, &BridgeServerGtk::OnAcceptReady, this);
  NIMBRAL_TRACE(kTraceApp) << "BridgeServerGtk::Listen " << socket_path_;
  return true;
}

gboolean BridgeServerGtk::OnAcceptReady(gint fd, GIOCondition condition, gpointer self) {
  int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  // A failed accept keeps the watch, so later clients are still accepted.
  if (client < 0) return G_SOURCE_CONTINUE;
  std::shared_ptr<BridgeConnection> connection = BridgeHost::GetInstance()->AddConnection(client);
  // HUP and ERR wake the watch as well, so a peer that hangs up reaches ServeReady and the
  // connection can notice it.
  g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, client, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      &BridgeServerGtk::OnConnectionReady, new WeakConnection(connection), &DeleteWeakConnection);
  // A second WeakConnection of its own, because each source's destroy notify deletes the one it
  // was given.
  g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kGreetingSeconds,
                             &BridgeServerGtk::OnGreetingDeadline, new WeakConnection(connection),
                             &DeleteWeakConnection);
  return G_SOURCE_CONTINUE;
}

gboolean BridgeServerGtk::OnGreetingDeadline(gpointer data) {
  std::shared_ptr<BridgeConnection> connection = static_cast<WeakConnection*>(data)->lock();
  // A connection that BridgeHost has already dropped, that is closed, or that has authenticated is
  // left alone.
  if (connection && !connection->closed() && !connection->authenticated()) {
    connection->Close("no greeting in time");
  }
  return G_SOURCE_REMOVE;
}

gboolean BridgeServerGtk::OnConnectionReady(gint fd, GIOCondition condition, gpointer data) {
  std::shared_ptr<BridgeConnection> connection = static_cast<WeakConnection*>(data)->lock();
  if (!connection || connection->closed()) return G_SOURCE_REMOVE;
  connection->ServeReady();
  // The watch lasts until the connection reports closed; removing it also frees its
  // WeakConnection.
  return connection->closed() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace nimbral
