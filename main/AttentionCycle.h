#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "api/UserAttention.h"

namespace nimbral {

// Where the attention shows: the urgency hint of a window (and the tray).
class AttentionTarget {
 public:
  virtual ~AttentionTarget() = default;
  // On: lights the hint of the window that stands for the application. Off:
  // clears it everywhere.
  virtual void SetAttention(bool on) = 0;
};

// The attention cycle: a repeated request lights the attention for
// limit × 2 − 0.1 seconds, rests for rate milliseconds, and again, until it is
// cancelled or the application becomes active. An informational request
// lights it for about a second. A limit below 1 counts as 1 and a rate below
// 1000 ms as 1000 ms (a zero interval would re-arm the timer for ever).
// UI thread only.
class AttentionCycle : public UserAttention {
 public:
  // Runs `task` once after `delay_ms`.
  using Scheduler = std::function<void(int64_t delay_ms, std::function<void()> task)>;

  AttentionCycle(AttentionTarget& target, Scheduler scheduler);
  ~AttentionCycle() override;

  void RequestRepeated(int limit, int rate_ms) override;
  void Cancel() override;
  void RequestOnce() override;
  // A frame window became active while none was.
  void OnApplicationActivated();

  // The tray's attention indicator follows the cycle through this hook.
  void set_tray_attention_hook(std::function<void(bool)> hook) { tray_hook_ = std::move(hook); }

  bool running() const { return running_; }
  int limit() const { return limit_; }
  int rate_ms() const { return rate_ms_; }

 private:
  void OnTimer();
  void Schedule(int64_t delay_ms);
  void ShowAttention(bool on);

  AttentionTarget& target_;
  Scheduler scheduler_;
  std::function<void(bool)> tray_hook_;
  int limit_ = 3;
  int rate_ms_ = 60000;
  bool running_ = false;
  // Bumped to invalidate the pending timer.
  uint64_t timer_generation_ = 0;
  bool timer_pending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nimbral
