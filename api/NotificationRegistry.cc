/*
 * Keeps the process's single registry of notifications handed to the page, keyed by ids counted up
 * from 1, and tracks whether the page is still busy showing the last one. SetBusy starts a timeout
 * stamped with a generation number. Displayed or that timeout leads to ClearBusy, which bumps the
 * generation so older timeouts do nothing, and posts the idle callback. Remove, Closed and
 * CloseAll report departures through the changed callback. PageGone drops the busy state and
 * closes every entry as not by the user.
 */
#include "api/NotificationRegistry.h"

#include <vector>

#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"

namespace nimbral {
namespace {

std::unique_ptr<NotificationRegistry>& Instance() {
  // The heap-held pointer is never deleted, so the registry it holds is not destroyed during
  // static destruction.
  static auto* instance = new std::unique_ptr<NotificationRegistry>();
  return *instance;
}

}  // namespace

NotificationRegistry* NotificationRegistry::Get() { return Instance().get(); }

NotificationRegistry* NotificationRegistry::GetOrCreate() {
  if (!Instance()) Instance() = std::make_unique<NotificationRegistry>();
  return Instance().get();
}

void NotificationRegistry::ResetForTesting() { Instance().reset(); }

void NotificationRegistry::SetBusy() {
  busy_ = true;
  // Example: SetBusy stamps 3, Displayed bumps to 4, and the next SetBusy stamps 5. The first
  // timer then sees 3 ≠ 5 and returns, so it cannot cut the newer wait short.
  uint64_t generation = ++busy_generation_;
  // A page that never says it has shown the notification holds later ones
  // back for a while only.
  PostDelayedTask(
      ThreadId::kUI,
      [generation]() {
        NotificationRegistry* registry = Get();
        // Get is null after ResetForTesting, and the registry is not busy after ClearBusy or
        // PageGone; either way the timeout has nothing to end.
        if (!registry || !registry->busy_ || registry->busy_generation_ != generation) return;
        NIMBRAL_TRACE(kTraceToaster) << "NotificationRegistry: the page did not show notification "
                                     << registry->last_id_ << " in time";
        registry->ClearBusy();
      },
      kBusyTimeoutMs);
}

void NotificationRegistry::ClearBusy() {
  busy_ = false;
  ++busy_generation_;
  if (idle_callback_) {
    // After the page's call has returned: the next notification's
    // ShowNotification call must not run inside it.
    PostTask(ThreadId::kUI, [this]() {
      // The task runs later. It acts only if this is still the process's registry and no SetBusy
      // came in between.
      if (Get() == this && !busy_ && idle_callback_) idle_callback_();
    });
  }
}

int32_t NotificationRegistry::Register(std::shared_ptr<Notification> notification) {
  // Ids start at 1 because last_id_ starts at 0, which lets FindId use 0 for "not registered".
  int32_t id = ++last_id_;
  entries_[id] = std::move(notification);
  return id;
}

std::shared_ptr<Notification> NotificationRegistry::Find(int32_t id) const {
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : found->second;
}

int32_t NotificationRegistry::FindId(const Notification& notification) const {
  for (const auto& entry : entries_) {
    // Matches by address, a linear scan over all entries.
    if (entry.second.get() == &notification) return entry.first;
  }
  return 0;
}

std::shared_ptr<Notification> NotificationRegistry::Remove(int32_t id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return nullptr;
  // Moved out before the erase, so the caller still gets the notification after Changed has run.
  std::shared_ptr<Notification> notification = std::move(found->second);
  entries_.erase(found);
  Changed();
  return notification;
}

void NotificationRegistry::Clicked(int32_t id) {
  if (std::shared_ptr<Notification> notification = Find(id)) notification->DispatchClickEvent();
}

void NotificationRegistry::Closed(int32_t id, bool by_user) {
  if (std::shared_ptr<Notification> notification = Remove(id)) {
    notification->DispatchCloseEvent(by_user);
  }
}

void NotificationRegistry::CloseAll(bool by_user) {
  std::map<int32_t, std::shared_ptr<Notification>> closing;
  // The swap empties entries_ before any close event runs, so a handler that registers a new
  // notification keeps it. Changed fires once for the whole batch, and not at all when nothing was
  // open.
  closing.swap(entries_);
  for (auto& entry : closing) entry.second->DispatchCloseEvent(by_user);
  if (!closing.empty()) Changed();
}

void NotificationRegistry::Displayed(int32_t id) {
  if (std::shared_ptr<Notification> notification = Find(id)) notification->DispatchDisplayEvent();
  // The page counts as idle again even when the id is unknown.
  ClearBusy();
}

void NotificationRegistry::PageGone() {
  // Sets busy_ directly instead of calling ClearBusy, so no idle callback is posted for a page
  // that has gone.
  busy_ = false;
  ++busy_generation_;
  CloseAll(false);
}

void NotificationRegistry::Changed() {
  if (changed_callback_) changed_callback_();
}

}  // namespace nimbral
