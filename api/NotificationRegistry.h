#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "engine/Notification.h"

namespace nimbral {

// The HTML notifications handed to the notification page and not yet closed,
// under the ids the page knows them by, and whether the page is still busy
// showing the last one. One per process, created on first use. UI thread.
class NotificationRegistry {
 public:
  // How long the page may take to say it shows a notification before the
  // next one is handed over anyway.
  static constexpr int64_t kBusyTimeoutMs = 10000;

  // The registry, or nullptr before anything created it.
  static NotificationRegistry* Get();
  static NotificationRegistry* GetOrCreate();

  bool busy() const { return busy_; }
  // Marks the page busy until `displayed` or kBusyTimeoutMs.
  void SetBusy();
  void ClearBusy();
  // Runs when the page is no longer busy (it showed a notification, or the
  // wait ran out), so that the next queued notification can follow at once.
  void set_idle_callback(std::function<void()> callback) { idle_callback_ = std::move(callback); }

  // Stores `notification` under a new id (1, 2, ...; never reused).
  int32_t Register(std::shared_ptr<Notification> notification);
  std::shared_ptr<Notification> Find(int32_t id) const;
  // The id of a registered notification, or 0.
  int32_t FindId(const Notification& notification) const;
  // Removes the entry; its notification, or nullptr for an unknown id.
  std::shared_ptr<Notification> Remove(int32_t id);

  // The page's answers (appNotification). Unknown ids are ignored.
  void Clicked(int32_t id);
  void Closed(int32_t id, bool by_user);
  void CloseAll(bool by_user);
  void Displayed(int32_t id);

  // The notification page has gone: every entry is closed, not by the user,
  // and the page is no longer busy.
  void PageGone();

  size_t size() const { return entries_.size(); }
  int32_t last_id() const { return last_id_; }
  // Tells the registry's owner that an entry left (the window may shrink).
  void set_changed_callback(std::function<void()> callback) {
    changed_callback_ = std::move(callback);
  }

  static void ResetForTesting();

 private:
  void Changed();

  bool busy_ = false;
  uint64_t busy_generation_ = 0;
  int32_t last_id_ = 0;
  std::map<int32_t, std::shared_ptr<Notification>> entries_;
  std::function<void()> idle_callback_;
  std::function<void()> changed_callback_;
};

}  // namespace nimbral
