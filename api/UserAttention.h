#pragma once

namespace nimbral {

// Asking for the user's attention, as the application offers it.
class UserAttention {
 public:
  virtual ~UserAttention() = default;
  // Repeated request: `limit` × 2 − 0.1 seconds on, `rate_ms` off, again.
  virtual void RequestRepeated(int limit, int rate_ms) = 0;
  virtual void Cancel() = 0;
  // One short informational request.
  virtual void RequestOnce() = 0;
};

// The application's attention service; nullptr (nothing happens) until set.
UserAttention* GetUserAttention();
void SetUserAttention(UserAttention* attention);

}  // namespace nimbral
