#pragma once

#include <glib.h>

#include <string>

#include "bridge/host/BridgeSocketFolder.h"
#include "bridge/protocol/Limits.h"
#include "engine/ScriptBridgePort.h"

namespace nimbral {

// Where web processes reach the host's script bridge: a Unix socket in a
// private (0700) folder in the user's runtime directory, or in the temporary
// folder when the runtime directory's path is too long for a socket address;
// served from the GLib main loop. Accepted connections are handed to
// BridgeHost; one that does not present the token within kGreetingSeconds is
// closed. UI thread only.
class BridgeServerGtk : public WebProcessEndpoint {
 public:
  static constexpr guint kGreetingSeconds = wire::kGreetingSeconds;
  BridgeServerGtk();
  ~BridgeServerGtk() override;
  BridgeServerGtk(const BridgeServerGtk&) = delete;
  BridgeServerGtk& operator=(const BridgeServerGtk&) = delete;

  // WebProcessEndpoint
  bool is_listening() const override { return listen_fd_ >= 0; }
  const std::string& directory() const override { return place_.directory; }
  const std::string& socket_path() const override { return socket_path_; }
  const std::string& token() override;

 private:
  // False with `reason` set when no socket could be made.
  bool Listen(std::string* reason);
  static gboolean OnAcceptReady(gint fd, GIOCondition condition, gpointer self);
  static gboolean OnConnectionReady(gint fd, GIOCondition condition, gpointer connection);
  // Closes a connection that has not presented the token in time.
  static gboolean OnGreetingDeadline(gpointer connection);

  BridgeSocketPlace place_;
  std::string socket_path_;  // set once the socket listens
  int listen_fd_ = -1;
  guint listen_source_ = 0;
};

}  // namespace nimbral
