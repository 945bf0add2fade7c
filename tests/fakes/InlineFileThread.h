#pragma once

#include <utility>

#include "engine/Tasks.h"

namespace nimbral {

// Runs file-thread tasks at once, on the calling thread, while it exists.
class InlineFileThread : public TaskRunner {
 public:
  InlineFileThread() { SetTaskRunner(ThreadId::kFile, this); }
  ~InlineFileThread() override { SetTaskRunner(ThreadId::kFile, nullptr); }
  bool PostTask(Task task) override {
    task();
    return true;
  }
  bool PostDelayedTask(Task task, int64_t) override { return PostTask(std::move(task)); }
  bool RunsTasksOnCurrentThread() const override { return true; }
};

}  // namespace nimbral
