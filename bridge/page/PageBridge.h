#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "bridge/page/PageContext.h"
#include "bridge/protocol/Channel.h"

namespace nimbral {

// A web process's end of its bridge connection: authenticates with the host,
// announces every new script context (the host then installs its objects in
// it) and serves the host's calls into page script. Uses only GLib and the
// JavaScriptCore GLib API, so tests can run it against a standalone context.
class PageBridge : public wire::Channel::Delegate,
                   public wire::PageRequests,
                   public PageContextLookup {
 public:
  // Takes ownership of the connected socket.
  explicit PageBridge(int fd);
  ~PageBridge() override;

  // Presents the token; false when the host refused it or is gone.
  bool Authenticate(const std::string& token);

  // Registers a new script context, asks the host to install its objects and
  // answers the id given to the context (0 when the host is gone).
  uint32_t AddContext(JSCContext* context, uint64_t page_id, bool is_main, const std::string& url);
  // The page has left the context: calls into it fail from now on.
  void RemoveContext(uint32_t context_id);

  // Serves what the host has sent (call when the socket is readable).
  void ServeReady() { channel_.ServeReady(); }
  wire::Channel& channel() { return channel_; }
  bool closed() const { return channel_.closed(); }
  PageContext* FindContext(uint32_t context_id) override;

 private:
  void OnRequest(wire::Channel* channel, wire::MessageType type,
                 std::vector<wire::WireValue>& fields,
                 std::vector<wire::WireValue>* reply) override;
  void OnClosed(wire::Channel* channel, const std::string& reason) override;

  // wire::PageRequests: each goes to the context it names; a request for a
  // context that is gone, or a malformed one, is answered (kGone, undefined).
  void OnMalformed(wire::MessageType type) override {}
  void OnCallFunction(wire::msg::CallFunction& message,
                      std::vector<wire::WireValue>* reply) override;
  void OnGlobalHas(wire::msg::GlobalHas& message, std::vector<wire::WireValue>* reply) override;
  void OnGlobalGet(wire::msg::GlobalGet& message, std::vector<wire::WireValue>* reply) override;
  void OnGlobalSet(wire::msg::GlobalSet& message, std::vector<wire::WireValue>* reply) override;
  void OnReleaseFunction(wire::msg::ReleaseFunction& message) override;
  void OnCallListeners(wire::msg::CallListeners& message,
                       std::vector<wire::WireValue>* reply) override;
  void OnGlobalDefine(wire::msg::GlobalDefine& message) override;
  // The dispatcher of a live context, or nullptr.
  PageDispatcher* RequestsInto(uint32_t context_id);

  wire::Channel channel_;
  uint32_t next_context_id_ = 1;
  std::map<uint32_t, std::unique_ptr<PageContext>> contexts_;
};

}  // namespace nimbral
