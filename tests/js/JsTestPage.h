#pragma once

#include <jsc/jsc.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bridge/host/BridgeConnection.h"
#include "engine/Tasks.h"

namespace nimbral {
namespace testing_js {

// The UI thread of the tests: tasks posted to it run while the host pumps.
class TestUiRunner : public TaskRunner {
 public:
  TestUiRunner();
  bool PostTask(Task task) override;
  bool PostDelayedTask(Task task, int64_t delay_ms) override { return PostTask(std::move(task)); }
  bool RunsTasksOnCurrentThread() const override;
  // Runs what is queued now; true when something ran.
  bool RunPending();

 private:
  std::thread::id ui_thread_;
  std::mutex mutex_;
  std::deque<Task> tasks_;
};

// Serves every bridge connection of the host and the UI tasks on the calling
// (UI) thread until `done` holds or `timeout_ms` passes. False on time-out.
bool PumpHostUntil(const std::function<bool()>& done, int timeout_ms = 20000);
// Pumps until nothing happens for a short while.
void PumpHostIdle();

// Puts the host's script objects and the bridge back as a fresh host has
// them: command line, context hook, call time-out, events, relay, app object.
void ResetHostScriptState();

// A simulated web process: its own thread with a standalone script context,
// connected to the host through a socket pair and the real web-process bridge.
class JsTestPage {
 public:
  explicit JsTestPage(bool is_main = true, std::string url = "http://www.nimbral.example/app/");
  ~JsTestPage();
  JsTestPage(const JsTestPage&) = delete;
  JsTestPage& operator=(const JsTestPage&) = delete;

  // Runs `script` in the page's current context while the host serves it.
  // Answers the result as JSON ("undefined" for undefined) or "throws: " and
  // the exception message.
  std::string Eval(const std::string& script);
  // Starts `script` without waiting (its calls are served by later pumps).
  void EvalAsync(const std::string& script);
  bool idle();

  // A new document in the same page: the old context is released first.
  void Navigate(bool is_main, const std::string& url);
  // The page leaves its context without getting a new one.
  void LeaveContext();
  // The web process dies: its socket closes.
  void Kill();

  std::shared_ptr<BridgeConnection> connection() const { return connection_; }

 private:
  void RunOnPage(std::function<void()> job, bool wait);
  void ThreadMain(int fd, std::string token);
  void NewContext(bool is_main, const std::string& url);
  std::string EvaluateOnPage(const std::string& script);

  std::shared_ptr<BridgeConnection> connection_;
  std::thread thread_;
  int wake_fd_ = -1;
  int kill_fd_ = -1;
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  int running_jobs_ = 0;
  bool stop_ = false;
  uint64_t page_id_;
  // Page-thread state.
  class Page;
  Page* page_ = nullptr;
};

}  // namespace testing_js
}  // namespace nimbral
