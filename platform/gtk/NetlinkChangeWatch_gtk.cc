/*
 * Turns netlink route notifications into one deferred callback on the GLib main loop. The
 * constructor opens a non-blocking route socket subscribed to IPv4/IPv6 address and route changes
 * and watches it for input. Each wakeup drains every queued message and, unless a timer is already
 * running, starts one; when it fires on_change_ runs once. For example, with coalesce_ms 500,
 * messages at 0, 100 and 400 ms give a single call at about 500 ms.
 */
#include "platform/gtk/NetlinkChangeWatch_gtk.h"

#include <glib-unix.h>
#include <glib.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/Log.h"

namespace nimbral {

NetlinkChangeWatch::NetlinkChangeWatch(std::function<void()> on_change, unsigned coalesce_ms)
    : on_change_(std::move(on_change)), coalesce_ms_(coalesce_ms) {
  fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  sockaddr_nl groups{};
  groups.nl_family = AF_NETLINK;
  groups.nl_groups =
      RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  // On a failed bind the socket is closed, so fd_ < 0 stands for both failures and no watch is
  // added.
  if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&groups), sizeof groups) != 0) {
    close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    NIMBRAL_LOG(kLogError) << "NetlinkChangeWatch: cannot listen for network changes ("
                           << std::strerror(errno) << "); reachability is checked only once";
    return;
  }
  watch_id_ = g_unix_fd_add(fd_, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&OnReadable), this);
}

NetlinkChangeWatch::~NetlinkChangeWatch() {
  // Both sources are removed before the descriptor is closed, so no callback can run with a
  // destroyed object.
  if (timer_id_) g_source_remove(timer_id_);
  if (watch_id_) g_source_remove(watch_id_);
  if (fd_ >= 0) close(fd_);
}

int NetlinkChangeWatch::OnReadable(int, unsigned, void* self) {
  auto* watch = static_cast<NetlinkChangeWatch*>(self);
  // Draining empties the socket, so the level-triggered G_IO_IN watch does not fire again for
  // messages already seen.
  watch->Drain();
  if (!watch->timer_id_) {
    watch->timer_id_ = g_timeout_add(watch->coalesce_ms_, &NetlinkChangeWatch::OnQuiet, watch);
  }
  return G_SOURCE_CONTINUE;
}

int NetlinkChangeWatch::OnQuiet(void* self) {
  auto* watch = static_cast<NetlinkChangeWatch*>(self);
  // Cleared first because returning G_SOURCE_REMOVE ends the timer, and the next message must
  // start a fresh one.
  watch->timer_id_ = 0;
  watch->on_change_();
  return G_SOURCE_REMOVE;
}

// The messages' contents do not matter: any of them is a change. An
// overflowing socket (ENOBUFS) lost some of them, which is a change as well.
void NetlinkChangeWatch::Drain() {
  char buffer[16384];
  for (;;) {
    // The socket is non-blocking, so an empty queue ends the loop instead of stalling the main
    // loop.
    ssize_t received = recv(fd_, buffer, sizeof buffer, 0);
    if (received >= 0 || errno == EINTR || errno == ENOBUFS) continue;
    return;  // EAGAIN: empty
  }
}

}  // namespace nimbral
