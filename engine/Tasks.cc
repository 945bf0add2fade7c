#include "engine/Tasks.h"

#include <atomic>
#include <cstdlib>

#include "core/Log.h"

namespace nimbral {
namespace {

std::atomic<TaskRunner*> g_runners[2] = {nullptr, nullptr};

std::atomic<TaskRunner*>& Slot(ThreadId thread) { return g_runners[static_cast<int>(thread)]; }

const char* ThreadName(ThreadId thread) { return thread == ThreadId::kUI ? "UI" : "FILE"; }

}  // namespace

void SetTaskRunner(ThreadId thread, TaskRunner* runner) { Slot(thread).store(runner); }

bool PostTask(ThreadId thread, Task task) {
  TaskRunner* runner = Slot(thread).load();
  return runner && runner->PostTask(std::move(task));
}

bool PostDelayedTask(ThreadId thread, Task task, int64_t delay_ms) {
  TaskRunner* runner = Slot(thread).load();
  return runner && runner->PostDelayedTask(std::move(task), delay_ms);
}

bool CurrentlyOn(ThreadId thread) {
  TaskRunner* runner = Slot(thread).load();
  return runner && runner->RunsTasksOnCurrentThread();
}

void CheckCurrentlyOn(ThreadId thread, const char* file, int line) {
  if (CurrentlyOn(thread)) return;
  LogMessage(file, line, kLogFatal).stream()
      << "Called off the " << ThreadName(thread) << " thread";
  std::abort();
}

}  // namespace nimbral
