#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "engine/Tasks.h"

namespace nimbral {

// One thread with a queue of tasks. Tasks with a delay wait until their time;
// tasks due at the same time run in the order they were posted. Stop() runs
// the tasks that are already due, drops delayed ones and joins the thread.
class WorkerThread : public TaskRunner {
 public:
  WorkerThread();
  ~WorkerThread() override;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void Start();
  void Stop();

  bool PostTask(Task task) override;
  bool PostDelayedTask(Task task, int64_t delay_ms) override;
  bool RunsTasksOnCurrentThread() const override;

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  bool NextTask(Task* task);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<Clock::time_point, Task> queue_;  // guarded by mutex_
  bool running_ = false;                          // guarded by mutex_
  std::thread thread_;
  std::thread::id thread_id_;
};

}  // namespace nimbral
