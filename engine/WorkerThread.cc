#include "engine/WorkerThread.h"

namespace nimbral {

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() { Stop(); }

void WorkerThread::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) return;
  running_ = true;
  thread_ = std::thread(&WorkerThread::Run, this);
  thread_id_ = thread_.get_id();
}

void WorkerThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return;
    running_ = false;
  }
  wake_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();
}

bool WorkerThread::PostTask(Task task) { return PostDelayedTask(std::move(task), 0); }

bool WorkerThread::PostDelayedTask(Task task, int64_t delay_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return false;
    auto due = Clock::now() + std::chrono::milliseconds(delay_ms > 0 ? delay_ms : 0);
    queue_.emplace(due, std::move(task));  // equal keys keep insertion order
  }
  wake_.notify_one();
  return true;
}

bool WorkerThread::RunsTasksOnCurrentThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_ && std::this_thread::get_id() == thread_id_;
}

bool WorkerThread::NextTask(Task* task) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    auto now = Clock::now();
    if (!queue_.empty() && queue_.begin()->first <= now) {
      *task = std::move(queue_.begin()->second);
      queue_.erase(queue_.begin());
      return true;
    }
    if (!running_) return false;
    if (queue_.empty()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, queue_.begin()->first);
    }
  }
}

void WorkerThread::Run() {
  Task task;
  while (NextTask(&task)) {
    task();
    task = nullptr;
  }
}

}  // namespace nimbral
