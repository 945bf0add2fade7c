#pragma once

#include <jsc/jsc.h>

namespace nimbral {

// Gives a new script context the notification centre (notifications.js) for
// the time of the host's set-up of the context: made at construction, ready
// for the host's native side meanwhile, and finished at destruction.
class NotificationCentreSetup {
 public:
  explicit NotificationCentreSetup(JSCContext* context);
  ~NotificationCentreSetup();
  NotificationCentreSetup(const NotificationCentreSetup&) = delete;
  NotificationCentreSetup& operator=(const NotificationCentreSetup&) = delete;

 private:
  JSCContext* context_;
  JSCValue* finish_ = nullptr;
};

}  // namespace nimbral
