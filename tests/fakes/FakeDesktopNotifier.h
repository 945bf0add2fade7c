#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DesktopNotifier.h"

namespace nimbral {

// A notification server the test answers for: records every request and
// close, and hands out ids 1, 2, ... when the test answers a request.
class FakeDesktopNotifier : public DesktopNotifier {
 public:
  struct Sent {
    DesktopNotificationRequest request;
    NotifyCallback done;
    bool answered = false;
  };

  void SetObserver(DesktopNotifierObserver* observer) override { observer_ = observer; }
  void Notify(const DesktopNotificationRequest& request, NotifyCallback done) override {
    sent.push_back(Sent{request, std::move(done), false});
  }
  void CloseNotification(uint32_t id) override { closed.push_back(id); }

  // Answers request `index` with a new id (or the replaced one's), or fails it.
  uint32_t Accept(size_t index) {
    uint32_t id = sent[index].request.replaces_id ? sent[index].request.replaces_id : ++last_id;
    sent[index].answered = true;
    sent[index].done(true, id);
    return id;
  }
  void Refuse(size_t index) {
    sent[index].answered = true;
    sent[index].done(false, 0);
  }
  // Fails every request not answered yet.
  void RefuseUnanswered() {
    for (size_t i = 0; i < sent.size(); ++i) {
      if (!sent[i].answered) Refuse(i);
    }
  }

  void Click(uint32_t id, const std::string& token = "") {
    observer_->OnNotificationClicked(id, token);
  }
  void Act(uint32_t id, const std::string& action) {
    observer_->OnNotificationAction(id, action, "");
  }
  void Close(uint32_t id, uint32_t reason) { observer_->OnNotificationClosed(id, reason); }
  void Vanish() { observer_->OnServiceGone(); }

  std::vector<Sent> sent;
  std::vector<uint32_t> closed;

 private:
  DesktopNotifierObserver* observer_ = nullptr;
  uint32_t last_id = 0;
};

}  // namespace nimbral
