#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace nimbral {

// Runs blocking look-ups (host name resolution) on threads of their own, so
// that a name that takes seconds to resolve never holds up the file thread's
// other work (opening a URL in the browser, writing files). At most
// `max_threads` tasks run at once; later ones wait in the order they came.
// A thread ends when no task waits. When the pool goes away, waiting tasks
// are dropped and running ones finish on their own threads.
class LookupThreads {
 public:
  explicit LookupThreads(size_t max_threads);
  ~LookupThreads();
  LookupThreads(const LookupThreads&) = delete;
  LookupThreads& operator=(const LookupThreads&) = delete;

  void Post(std::function<void()> task);
  // Posts to this pool; does nothing once the pool is gone.
  std::function<void(std::function<void()>)> Poster() const;

 private:
  struct State;
  static void Post(const std::shared_ptr<State>& state, std::function<void()> task);
  static void Work(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace nimbral
