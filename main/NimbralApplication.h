#pragma once

namespace nimbral {

// The application object: one per process, created at start-up.
class NimbralApplication {
 public:
  static NimbralApplication* SharedApplication();

  bool isHandlingSendEvent() const { return handling_send_event_; }
  void setHandlingSendEvent(bool handling) { handling_send_event_ = handling; }

 private:
  NimbralApplication() = default;

  bool handling_send_event_ = false;
};

}  // namespace nimbral
