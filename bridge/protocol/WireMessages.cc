#include "bridge/protocol/WireMessages.h"

#include <cstddef>
#include <utility>

namespace nimbral {
namespace wire {
namespace {

const MessageInfo kMessages[] = {
#define NIMBRAL_WIRE_INFO(name, sender, mode, fields) {#name, sender, mode, fields},
    NIMBRAL_BRIDGE_MESSAGES(NIMBRAL_WIRE_INFO)
#undef NIMBRAL_WIRE_INFO
};

static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == static_cast<size_t>(MessageType::kCount),
              "one description per message type");

}  // namespace

const MessageInfo* FindMessageInfo(uint16_t type) {
  if (type >= static_cast<uint16_t>(MessageType::kCount)) return nullptr;
  return &kMessages[type];
}

void SetReply(std::vector<WireValue>* reply, ReplyStatus status, WireValue value) {
  reply->clear();
  reply->push_back(WireValue::Int(static_cast<int32_t>(status)));
  reply->push_back(std::move(value));
}

}  // namespace wire
}  // namespace nimbral
