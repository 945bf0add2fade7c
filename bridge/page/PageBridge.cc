/*
 * The web-process end of the bridge: it owns the Channel on the socket and a map from context id
 * to PageContext. The host's requests are decoded by wire::Dispatch and forwarded to the context
 * they name. A request for an unknown id is not forwarded, and its reply is left as given.
 * AddContext registers a context before it announces the context. A NotificationCentreSetup lives
 * across that announcement.
 */
#include "bridge/page/PageBridge.h"

#include <utility>

#include "bridge/page/NotificationCentre.h"

namespace nimbral {

using wire::CallResult;
using wire::MessageType;
using wire::WireValue;

PageBridge::PageBridge(int fd) : channel_(fd, wire::kFromPage, this) {
  // Requests read together with a reply are served once script has returned.
  channel_.set_pending_input_callback([this]() {
    // The pointer is raw, so the bridge must outlive any idle callback still queued; each one is
    // removed after a single ServeReady.
    g_idle_add(
        [](gpointer self) -> gboolean {
          static_cast<PageBridge*>(self)->ServeReady();
          return G_SOURCE_REMOVE;
        },
        this);
  });
}

// PageContexts hold a pointer to channel_; clearing them here destroys them while the channel
// still exists.
PageBridge::~PageBridge() { contexts_.clear(); }

bool PageBridge::Authenticate(const std::string& token) {
  wire::msg::Hello hello;
  hello.token = token;
  CallResult result = channel_.Call(std::move(hello));
  // Any outcome other than a successful reply, such as a closed channel or a refusal, counts as
  // not authenticated.
  return result.ok();
}

uint32_t PageBridge::AddContext(JSCContext* context, uint64_t page_id, bool is_main,
                                const std::string& url) {
  // With the channel closed nothing is registered; 0 never names a real context, because ids start
  // at 1.
  if (channel_.closed()) return 0;
  uint32_t id = next_context_id_++;
  // Registered before the call, so requests the host sends back while ContextCreated is pending
  // can already find this context.
  contexts_[id] = std::make_unique<PageContext>(&channel_, this, id, context);
  // Lives until return, so the centre exists while the host installs its objects and is finished
  // right after the reply.
  NotificationCentreSetup notification_centre(context);
  wire::msg::ContextCreated created;
  created.context_id = id;
  created.page_id = page_id;
  created.is_main = is_main;
  created.frame_url = url;
  CallResult result = channel_.Call(std::move(created));
  // Only an actual reply yields the id; every other outcome answers 0.
  return result.outcome == CallResult::Outcome::kReplied ? id : 0;
}

PageContext* PageBridge::FindContext(uint32_t context_id) {
  auto it = contexts_.find(context_id);
  return it == contexts_.end() ? nullptr : it->second.get();
}

void PageBridge::RemoveContext(uint32_t context_id) {
  // An unknown or already removed id sends nothing, so the host hears ContextReleased at most once
  // per context.
  if (contexts_.erase(context_id) == 0) return;
  wire::msg::ContextReleased released;
  released.context_id = context_id;
  channel_.Post(std::move(released));
}

void PageBridge::OnRequest(wire::Channel* channel, MessageType type, std::vector<WireValue>& fields,
                           std::vector<WireValue>* reply) {
  // The cast picks the PageRequests base, whose handlers are the private On* overrides below.
  wire::Dispatch(type, fields, static_cast<wire::PageRequests*>(this), reply);
}

PageDispatcher* PageBridge::RequestsInto(uint32_t context_id) {
  PageContext* context = FindContext(context_id);
  return context ? &context->requests() : nullptr;
}

void PageBridge::OnCallFunction(wire::msg::CallFunction& message, std::vector<WireValue>* reply) {
  if (PageDispatcher* requests = RequestsInto(message.context_id)) {
    requests->CallFunction(message, reply);
  }
}

void PageBridge::OnGlobalHas(wire::msg::GlobalHas& message, std::vector<WireValue>* reply) {
  if (PageDispatcher* requests = RequestsInto(message.context_id)) {
    requests->GlobalHas(message, reply);
  }
}

void PageBridge::OnGlobalGet(wire::msg::GlobalGet& message, std::vector<WireValue>* reply) {
  if (PageDispatcher* requests = RequestsInto(message.context_id)) {
    requests->GlobalGet(message, reply);
  }
}

void PageBridge::OnGlobalSet(wire::msg::GlobalSet& message, std::vector<WireValue>* reply) {
  if (PageDispatcher* requests = RequestsInto(message.context_id)) {
    requests->GlobalSet(message, reply);
  }
}

void PageBridge::OnReleaseFunction(wire::msg::ReleaseFunction& message) {
  if (PageDispatcher* requests = RequestsInto(message.context_id)) {
    requests->ReleaseFunction(message.function_id);
  }
}

void PageBridge::OnCallListeners(wire::msg::CallListeners& message, std::vector<WireValue>* reply) {
  if (PageDispatcher* requests = RequestsInto(message.context_id)) {
    requests->CallListeners(message, reply);
  }
}

void PageBridge::OnGlobalDefine(wire::msg::GlobalDefine& message) {
  if (PageDispatcher* requests = RequestsInto(message.context_id)) requests->GlobalDefine(message);
}

void PageBridge::OnClosed(wire::Channel* channel, const std::string& reason) {
  // Without the host every call answers undefined; the page itself goes on.
  // The host closing at its own exit is the normal end.
  if (reason == "peer closed the connection") {
    g_debug("nimbral bridge: the host closed the connection");
  } else {
    g_warning("nimbral bridge: connection to the host closed: %s", reason.c_str());
  }
}

}  // namespace nimbral
