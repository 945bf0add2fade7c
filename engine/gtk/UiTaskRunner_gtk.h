#pragma once

#include <thread>

#include "engine/Tasks.h"

namespace nimbral {

// Runs tasks on the thread of the GLib main loop through idle and timeout
// sources of the default main context. Safe to post from any thread.
class UiTaskRunnerGtk : public TaskRunner {
 public:
  // The calling thread becomes the UI thread.
  UiTaskRunnerGtk();

  bool PostTask(Task task) override;
  bool PostDelayedTask(Task task, int64_t delay_ms) override;
  bool RunsTasksOnCurrentThread() const override;

 private:
  std::thread::id ui_thread_;
};

}  // namespace nimbral
