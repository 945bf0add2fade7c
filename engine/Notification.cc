#include "engine/Notification.h"

namespace nimbral {
namespace {

NotificationOriginsSource& Source() {
  static auto* source = new NotificationOriginsSource();
  return *source;
}

}  // namespace

void SetNotificationOriginsSource(NotificationOriginsSource source) {
  Source() = std::move(source);
}

std::vector<std::string> AllowedNotificationOrigins() {
  return Source() ? Source()() : std::vector<std::string>();
}

}  // namespace nimbral
