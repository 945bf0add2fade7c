#include "platform/LookupThreads.h"

#include <deque>
#include <mutex>
#include <thread>

namespace nimbral {

struct LookupThreads::State {
  std::mutex mutex;
  std::deque<std::function<void()>> waiting;
  size_t running = 0;
  size_t max_threads = 1;
  bool stopped = false;
};

LookupThreads::LookupThreads(size_t max_threads) : state_(std::make_shared<State>()) {
  state_->max_threads = max_threads > 0 ? max_threads : 1;
}

LookupThreads::~LookupThreads() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->stopped = true;
  state_->waiting.clear();
}

void LookupThreads::Post(std::function<void()> task) { Post(state_, std::move(task)); }

std::function<void(std::function<void()>)> LookupThreads::Poster() const {
  std::weak_ptr<State> weak = state_;
  return [weak](std::function<void()> task) {
    if (std::shared_ptr<State> state = weak.lock()) Post(state, std::move(task));
  };
}

void LookupThreads::Post(const std::shared_ptr<State>& state, std::function<void()> task) {
  std::lock_guard<std::mutex> lock(state->mutex);
  if (state->stopped) return;
  state->waiting.push_back(std::move(task));
  if (state->running >= state->max_threads) return;
  ++state->running;
  std::thread(&LookupThreads::Work, state).detach();
}

void LookupThreads::Work(std::shared_ptr<State> state) {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->waiting.empty() || state->stopped) {
        --state->running;
        return;
      }
      task = std::move(state->waiting.front());
      state->waiting.pop_front();
    }
    task();
  }
}

}  // namespace nimbral
