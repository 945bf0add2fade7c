#pragma once

#include <cstdint>
#include <functional>

namespace nimbral {

// The two threads the host hands work to. kUI is the main thread, which runs
// the message loop and receives every browser callback; kFile is one worker
// thread for blocking operations.
enum class ThreadId { kUI, kFile };

using Task = std::function<void()>;

// Runs tasks on one thread, in the order they were posted.
class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  virtual bool PostTask(Task task) = 0;
  virtual bool PostDelayedTask(Task task, int64_t delay_ms) = 0;
  virtual bool RunsTasksOnCurrentThread() const = 0;
};

// Installs the runner of a thread (the engine does this while initialising and
// clears it with nullptr when shutting down). Not owned.
void SetTaskRunner(ThreadId thread, TaskRunner* runner);

// False when the thread has no runner (before initialisation or after shutdown).
bool PostTask(ThreadId thread, Task task);
bool PostDelayedTask(ThreadId thread, Task task, int64_t delay_ms);
bool CurrentlyOn(ThreadId thread);

// Ends the process with an error line when the caller is not on `thread`.
void CheckCurrentlyOn(ThreadId thread, const char* file, int line);

}  // namespace nimbral

// Every browser callback starts with one of these.
#define NIMBRAL_REQUIRE_UI_THREAD() \
  nimbral::CheckCurrentlyOn(nimbral::ThreadId::kUI, __FILE__, __LINE__)
#define NIMBRAL_REQUIRE_FILE_THREAD() \
  nimbral::CheckCurrentlyOn(nimbral::ThreadId::kFile, __FILE__, __LINE__)
