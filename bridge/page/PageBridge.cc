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
    g_idle_add(
        [](gpointer self) -> gboolean {
          static_cast<PageBridge*>(self)->ServeReady();
          return G_SOURCE_REMOVE;
        },
        this);
  });
}

PageBridge::~PageBridge() { contexts_.clear(); }

bool PageBridge::Authenticate(const std::string& token) {
  CallResult result = channel_.Call(MessageType::kHello, {WireValue::String(token)});
  return result.ok();
}

uint32_t PageBridge::AddContext(JSCContext* context, uint64_t page_id, bool is_main,
                                const std::string& url) {
  if (channel_.closed()) return 0;
  uint32_t id = next_context_id_++;
  contexts_[id] = std::make_unique<PageContext>(&channel_, this, id, context);
  NotificationCentreSetup notification_centre(context);
  CallResult result = channel_.Call(
      MessageType::kContextCreated,
      {WireValue::Int(static_cast<int32_t>(id)), WireValue::Number(static_cast<double>(page_id)),
       WireValue::Bool(is_main), WireValue::String(url)});
  return result.outcome == CallResult::Outcome::kReplied ? id : 0;
}

PageContext* PageBridge::FindContext(uint32_t context_id) {
  auto it = contexts_.find(context_id);
  return it == contexts_.end() ? nullptr : it->second.get();
}

void PageBridge::RemoveContext(uint32_t context_id) {
  if (contexts_.erase(context_id) == 0) return;
  channel_.Post(MessageType::kContextReleased, {WireValue::Int(static_cast<int32_t>(context_id))});
}

void PageBridge::OnRequest(wire::Channel* channel, MessageType type, std::vector<WireValue>& fields,
                           std::vector<WireValue>* reply) {
  if (fields[0].type != WireValue::Type::kInt) return;
  auto it = contexts_.find(static_cast<uint32_t>(fields[0].int_value));
  if (it == contexts_.end()) return;  // the context is gone: the reply says so
  PageContext* context = it->second.get();
  switch (type) {
    case MessageType::kCallFunction:
      return context->CallFunction(fields, reply);
    case MessageType::kCallListeners:
      context->CallListeners(fields, reply);
      return;
    case MessageType::kGlobalHas:
      return context->GlobalHas(fields, reply);
    case MessageType::kGlobalGet:
      return context->GlobalGet(fields, reply);
    case MessageType::kGlobalSet:
      return context->GlobalSet(fields, reply);
    case MessageType::kGlobalDefine:
      return context->GlobalDefine(fields);
    case MessageType::kReleaseFunction:
      if (fields[1].type == WireValue::Type::kInt) {
        context->ReleaseFunction(static_cast<uint32_t>(fields[1].int_value));
      }
      return;
    default:
      return;
  }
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
