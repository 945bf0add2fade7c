#include "tests/js/JsTestPage.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "api/AppObject.h"
#include "api/EventObject.h"
#include "api/RelayObject.h"
#include "api/ScriptInstaller.h"
#include "bridge/host/BridgeHost.h"
#include "bridge/page/PageBridge.h"
#include "core/CommandLine.h"

namespace nimbral {
namespace testing_js {
namespace {

TestUiRunner* g_runner = nullptr;
std::atomic<uint64_t> g_next_page_id{1};

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Wake(int fd) {
  uint64_t one = 1;
  ssize_t ignored = write(fd, &one, sizeof one);
  (void)ignored;
}

void Drain(int fd) {
  uint64_t count;
  ssize_t ignored = read(fd, &count, sizeof count);
  (void)ignored;
}

}  // namespace

TestUiRunner::TestUiRunner() : ui_thread_(std::this_thread::get_id()) {}

bool TestUiRunner::PostTask(Task task) {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.push_back(std::move(task));
  return true;
}

bool TestUiRunner::RunsTasksOnCurrentThread() const {
  return std::this_thread::get_id() == ui_thread_;
}

bool TestUiRunner::RunPending() {
  std::deque<Task> now;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    now.swap(tasks_);
  }
  for (Task& task : now) task();
  return !now.empty();
}

void EnsureUiRunner() {
  if (!g_runner) {
    g_runner = new TestUiRunner();  // kept for the whole test run
    SetTaskRunner(ThreadId::kUI, g_runner);
  }
}

void ResetHostScriptState() {
  nimbral::CommandLine::Init(1, std::vector<const char*>{"nimbral"}.data());
  nimbral::BridgeHost::GetInstance()->SetContextCreatedHook(&nimbral::OnScriptContextCreated);
  nimbral::BridgeHost::GetInstance()->set_call_timeout_ms(
      nimbral::BridgeHost::kDefaultCallTimeoutMs);
  nimbral::EventManager::ResetForTesting();
  nimbral::RelayObject::GetInstance()->ResetForTesting();
  nimbral::AppObjectImpl::GetInstance()->ResetForTesting();
}

bool PumpHostUntil(const std::function<bool()>& done, int timeout_ms) {
  EnsureUiRunner();
  int64_t deadline = NowMs() + timeout_ms;
  while (!done()) {
    if (NowMs() > deadline) return false;
    if (g_runner->RunPending()) continue;
    auto connections = BridgeHost::GetInstance()->connections();
    std::vector<pollfd> fds;
    for (const auto& connection : connections) fds.push_back({connection->fd(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), 2) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents) connections[i]->ServeReady();
    }
  }
  return true;
}

void PumpHostIdle() {
  int64_t until = NowMs() + 50;
  PumpHostUntil([&]() { return NowMs() > until; });
}

// The page thread's state: its bridge and current script context.
class JsTestPage::Page {
 public:
  explicit Page(int fd) : bridge(fd) {}
  ~Page() {
    if (context) g_object_unref(context);
  }
  PageBridge bridge;
  JSCContext* context = nullptr;
  uint32_t context_id = 0;
};

JsTestPage::JsTestPage(bool is_main, std::string url) : page_id_(g_next_page_id++) {
  EnsureUiRunner();
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
  connection_ = BridgeHost::GetInstance()->AddConnection(fds[0]);
  wake_fd_ = eventfd(0, EFD_CLOEXEC);
  kill_fd_ = fds[1];
  std::string token = BridgeHost::GetInstance()->token();
  running_jobs_ = 1;  // the start-up below counts as a job
  thread_ = std::thread(&JsTestPage::ThreadMain, this, fds[1], token);
  PumpHostUntil([this]() { return idle(); });
  Navigate(is_main, url);
}

JsTestPage::~JsTestPage() {
  PumpHostUntil([this]() { return idle(); });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  Wake(wake_fd_);
  thread_.join();
  close(wake_fd_);
  PumpHostIdle();  // lets the host see the closed socket
}

bool JsTestPage::idle() {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_jobs_ == 0 && jobs_.empty();
}

void JsTestPage::ThreadMain(int fd, std::string token) {
  Page page(fd);
  page.bridge.channel().set_pending_input_callback([]() {});  // this loop checks itself
  page_ = &page;
  page.bridge.Authenticate(token);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_jobs_ = 0;
  }
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) break;
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
    }
    if (job) {
      job();
      std::lock_guard<std::mutex> lock(mutex_);
      --running_jobs_;
      continue;
    }
    if (page.bridge.channel().has_pending_input()) {
      page.bridge.ServeReady();
      continue;
    }
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {page.bridge.closed() ? -1 : fd, POLLIN, 0}};
    poll(fds, 2, 100);
    if (fds[0].revents) Drain(wake_fd_);
    if (fds[1].revents && !page.bridge.closed()) page.bridge.ServeReady();
  }
  page_ = nullptr;
}

void JsTestPage::RunOnPage(std::function<void()> job, bool wait) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
    ++running_jobs_;
  }
  Wake(wake_fd_);
  if (wait) PumpHostUntil([this]() { return idle(); });
}

void JsTestPage::NewContext(bool is_main, const std::string& url) {
  Page* page = page_;
  if (page->context_id) page->bridge.RemoveContext(page->context_id);
  if (page->context) g_object_unref(page->context);
  page->context = jsc_context_new();
  // Stand-ins for the view's own dialogs: they record what they were asked.
  JSCValue* ignored = jsc_context_evaluate(
      page->context,
      "globalThis.viewDialogs = [];"
      "globalThis.alert = function (m) { viewDialogs.push('alert:' + m); };"
      "globalThis.confirm = function (m) { viewDialogs.push('confirm:' + m); return false; };"
      "globalThis.prompt = function (m, v) { viewDialogs.push('prompt:' + m + ':' + v); return "
      "null; };",
      -1);
  g_object_unref(ignored);
  page->context_id = page->bridge.AddContext(page->context, page_id_, is_main, url);
}

void JsTestPage::Navigate(bool is_main, const std::string& url) {
  RunOnPage([this, is_main, url]() { NewContext(is_main, url); }, true);
}

void JsTestPage::LeaveContext() {
  RunOnPage(
      [this]() {
        page_->bridge.RemoveContext(page_->context_id);
        page_->context_id = 0;
      },
      true);
}

void JsTestPage::Kill() {
  RunOnPage([this]() { shutdown(kill_fd_, SHUT_RDWR); }, true);
  PumpHostIdle();
}

std::string JsTestPage::EvaluateOnPage(const std::string& script) {
  JSCContext* context = page_->context;
  jsc_context_clear_exception(context);
  JSCValue* value = jsc_context_evaluate(context, script.c_str(), -1);
  std::string result;
  if (JSCException* exception = jsc_context_get_exception(context)) {
    result = std::string("throws: ") + jsc_exception_get_message(exception);
    jsc_context_clear_exception(context);
  } else if (jsc_value_is_undefined(value)) {
    result = "undefined";
  } else {
    char* json = jsc_value_to_json(value, 0);
    result = json ? json : "(not JSON)";
    g_free(json);
  }
  g_object_unref(value);
  return result;
}

std::string JsTestPage::Eval(const std::string& script) {
  std::string result;
  RunOnPage([&]() { result = EvaluateOnPage(script); }, true);
  return result;
}

void JsTestPage::EvalAsync(const std::string& script) {
  RunOnPage([this, script]() { EvaluateOnPage(script); }, false);
}

}  // namespace testing_js
}  // namespace nimbral
