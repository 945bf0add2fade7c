#pragma once

#include <functional>

namespace nimbral {

// Listens on the main loop for changes of the machine's IPv4 and IPv6
// addresses and routes (a netlink route socket) and reports a burst of them
// once, `coalesce_ms` after its first message.
class NetlinkChangeWatch {
 public:
  NetlinkChangeWatch(std::function<void()> on_change, unsigned coalesce_ms);
  ~NetlinkChangeWatch();
  NetlinkChangeWatch(const NetlinkChangeWatch&) = delete;
  NetlinkChangeWatch& operator=(const NetlinkChangeWatch&) = delete;

  // False when the socket could not be opened (no reports then).
  bool is_listening() const { return fd_ >= 0; }

 private:
  static int OnReadable(int fd, unsigned condition, void* self);
  static int OnQuiet(void* self);
  void Drain();

  std::function<void()> on_change_;
  unsigned coalesce_ms_;
  int fd_ = -1;
  unsigned watch_id_ = 0;
  unsigned timer_id_ = 0;
};

}  // namespace nimbral
