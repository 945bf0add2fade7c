#include "main/AttentionCycle.h"

#include <algorithm>
#include <memory>

#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

constexpr int64_t kInformationalMs = 1000;

}  // namespace

AttentionCycle::AttentionCycle(AttentionTarget& target, Scheduler scheduler)
    : target_(target), scheduler_(std::move(scheduler)) {}

AttentionCycle::~AttentionCycle() { *alive_ = false; }

void AttentionCycle::RequestRepeated(int limit, int rate_ms) {
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::requestUserAttention limit:" << limit
                           << " rate:" << rate_ms;
  Cancel();
  limit_ = std::max(limit, 1);
  rate_ms_ = std::max(rate_ms, 1000);
  OnTimer();
}

void AttentionCycle::Cancel() {
  ++timer_generation_;
  timer_pending_ = false;
  if (running_) {
    running_ = false;
    ShowAttention(false);
  }
}

void AttentionCycle::RequestOnce() {
  if (running_) return;  // a repeated request already shows
  ShowAttention(true);
  const uint64_t generation = ++timer_generation_;
  std::weak_ptr<bool> alive = alive_;
  scheduler_(kInformationalMs, [this, alive, generation]() {
    if (alive.expired() || generation != timer_generation_) return;
    if (!running_) ShowAttention(false);
  });
}

void AttentionCycle::OnApplicationActivated() {
  running_ = false;
  ++timer_generation_;
  timer_pending_ = false;
  ShowAttention(false);
}

void AttentionCycle::OnTimer() {
  timer_pending_ = false;
  if (running_) {
    running_ = false;
    ShowAttention(false);
    Schedule(rate_ms_);
  } else {
    running_ = true;
    ShowAttention(true);
    Schedule(static_cast<int64_t>(limit_) * 2000 - 100);
  }
}

void AttentionCycle::Schedule(int64_t delay_ms) {
  const uint64_t generation = ++timer_generation_;
  timer_pending_ = true;
  std::weak_ptr<bool> alive = alive_;
  scheduler_(delay_ms, [this, alive, generation]() {
    if (alive.expired() || generation != timer_generation_) return;
    OnTimer();
  });
}

void AttentionCycle::ShowAttention(bool on) {
  target_.SetAttention(on);
  if (tray_hook_) tray_hook_(on);
}

}  // namespace nimbral
