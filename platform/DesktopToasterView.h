#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/ToasterView.h"
#include "platform/DesktopNotifier.h"

namespace nimbral {

// The bridge between toast models and the desktop's notification server.
// It keeps every model it has handed over until the server answers for it:
// clicked (the default action), closed by expiry or by the user, or gone.
//
// Models are kept under an internal key: the page's replace id when it has
// one (a new notification with the same replace id takes the older one's
// place on screen, and the older one is closed), else a key of their own.
// A tagged notification the page withdraws stays on screen until the next
// task, so that a newer one with the same tag shown at once replaces it in
// place (the browser withdraws the old one just before it shows the new one).
// Answers are matched by the server's id. UI thread.
class DesktopToasterView : public ToasterView,
                           public DesktopNotifierObserver,
                           public std::enable_shared_from_this<DesktopToasterView> {
 public:
  // Runs a task on the UI thread after the current one.
  using Deferrer = std::function<void(std::function<void()> task)>;

  // Without `defer`, withdrawn notifications leave the screen at once.
  explicit DesktopToasterView(std::unique_ptr<DesktopNotifier> notifier, Deferrer defer = nullptr);
  ~DesktopToasterView() override;
  DesktopToasterView(const DesktopToasterView&) = delete;
  DesktopToasterView& operator=(const DesktopToasterView&) = delete;

  bool Show(std::shared_ptr<ToasterModelBase> model) override;
  void Close(ToasterModelBase& model) override;

  void OnNotificationClicked(uint32_t id, const std::string& activation_token) override;
  void OnNotificationClosed(uint32_t id, uint32_t reason) override;
  void OnServiceGone() override;

  size_t shown_count() const { return entries_.size(); }

 private:
  struct Entry {
    std::shared_ptr<ToasterModelBase> model;
    std::string replace_id;  // empty: untagged
    uint32_t server_id = 0;  // 0 until the server has answered Notify
  };
  using Serial = uint64_t;

  void Send(Serial serial, DesktopNotificationRequest request, const std::string& icon);
  void OnNotifyReply(Serial serial, bool ok, uint32_t server_id);
  // Takes a notification off the screen now, or after the current task when
  // it has a tag a newer notification may take over.
  void Withdraw(const std::string& replace_id, uint32_t server_id);
  // The server's id of a withdrawn notification with `replace_id` still on
  // screen (0 when none); it is no longer withdrawn.
  uint32_t TakeWithdrawn(const std::string& replace_id);
  // Takes the entry out of every index; nullptr model when there is none.
  Entry Take(Serial serial);
  Serial FindByServerId(uint32_t server_id) const;
  Serial FindByModel(const ToasterModelBase& model) const;

  std::unique_ptr<DesktopNotifier> notifier_;
  Deferrer defer_;
  Serial next_serial_ = 1;
  std::map<std::string, uint32_t> withdrawn_;  // replace id -> server id
  std::map<Serial, Entry> entries_;
  std::map<std::string, Serial> by_replace_id_;
  std::map<uint32_t, Serial> by_server_id_;
};

}  // namespace nimbral
