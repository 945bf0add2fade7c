// Screen capture through a stand-in tool: outcomes, the private folder, order.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/CaptureObject.h"
#include "core/Base64.h"
#include "core/ScreenCaptureTool.h"
#include "engine/Tasks.h"
#include "tests/fakes/ScopedTempDir.h"

namespace nimbral {
namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR-and-the-rest";

class ScreenCaptureToolTest : public ::testing::Test {
 protected:
  ScreenCaptureToolTest() : runtime_("XDG_RUNTIME_DIR", temp_.path().c_str()) {
    WriteFileBytes(temp_.path() + "/fixture.png", kPng);
    WriteFileBytes(temp_.path() + "/fixture.txt", "just text, not an image");
  }

  // A stand-in tool: a shell script body with the output path (the last
  // argument) in $out.
  std::vector<std::string> Tool(const std::string& body) {
    std::string path = temp_.path() + "/tool" + std::to_string(++tools_) + ".sh";
    WriteFileBytes(path,
                   "for a; do out=\"$a\"; done\nfixtures=\"" + temp_.path() + "\"\n" + body + "\n");
    return {"/bin/sh", path};
  }

  // Capture folders left in the runtime folder.
  int LeftoverFolders() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.path())) {
      if (entry.path().filename().string().rfind("nimbral-capture-", 0) == 0) ++count;
    }
    return count;
  }

  ScopedTempDir temp_;
  ScopedEnv runtime_;
  int tools_ = 0;
};

TEST_F(ScreenCaptureToolTest, Outcomes) {
  struct {
    const char* name;
    const char* body;
    bool delivered;
  } cases[] = {
      {"png", "cp \"$fixtures/fixture.png\" \"$out\"", true},
      {"cancel (Escape)", "exit 1", false},
      {"image written but failure status", "cp \"$fixtures/fixture.png\" \"$out\"; exit 2", false},
      {"not a PNG", "cp \"$fixtures/fixture.txt\" \"$out\"", false},
      {"empty file", ": >\"$out\"", false},
      {"no file", "true", false},
      {"killed", "kill -9 $$", false},
  };
  for (const auto& c : cases) {
    std::string png = "stale";
    EXPECT_EQ(RunCaptureTool(Tool(c.body), &png), c.delivered) << c.name;
    EXPECT_EQ(png, c.delivered ? kPng : "") << c.name;
    EXPECT_EQ(LeftoverFolders(), 0) << c.name;
  }
}

TEST_F(ScreenCaptureToolTest, FolderIsPrivateAndPathIsTheLastArgument) {
  std::vector<std::string> tool = Tool(
      "stat -c %a \"$(dirname \"$out\")\" >\"$fixtures/mode\"; echo \"$#\" >\"$fixtures/argc\"");
  tool.push_back("extra-argument");  // the path comes after the configured arguments
  std::string png;
  RunCaptureTool({"/bin/sh", "-c", "echo \"$1\" >" + temp_.path() + "/last", "sh"}, &png);
  EXPECT_EQ(ReadFileBytes(temp_.path() + "/last").rfind(temp_.path() + "/nimbral-capture-", 0), 0u);
  RunCaptureTool(tool, &png);
  EXPECT_EQ(ReadFileBytes(temp_.path() + "/mode"), "700\n");
  EXPECT_EQ(ReadFileBytes(temp_.path() + "/argc"), "2\n");
}

TEST_F(ScreenCaptureToolTest, OversizedImageIsRefused) {
  std::string png;
  EXPECT_FALSE(RunCaptureTool(Tool("cp \"$fixtures/fixture.png\" \"$out\""), &png, 10));
  EXPECT_EQ(LeftoverFolders(), 0);
}

TEST_F(ScreenCaptureToolTest, MissingToolDeliversNothing) {
  std::string png;
  EXPECT_FALSE(RunCaptureTool({"/nonexistent/capture-tool"}, &png));
  EXPECT_FALSE(RunCaptureTool({}, &png));
  EXPECT_EQ(LeftoverFolders(), 0);
}

TEST_F(ScreenCaptureToolTest, CommandChoice) {
  std::string bin = temp_.path() + "/bin";
  std::filesystem::create_directories(bin);
  auto install = [&bin](const char* name) {
    WriteFileBytes(bin + "/" + name, "#!/bin/sh\n");
    chmod((bin + "/" + name).c_str(), 0755);
  };
  using Command = std::vector<std::string>;
  EXPECT_EQ(FindCaptureCommand("", bin), Command{});
  install("gnome-screenshot");
  EXPECT_EQ(FindCaptureCommand("", "/nonexistent:" + bin),
            (Command{"gnome-screenshot", "-a", "-f"}));
  install("scrot");
  EXPECT_EQ(FindCaptureCommand("", bin), (Command{"scrot", "-s"}));
  install("maim");
  EXPECT_EQ(FindCaptureCommand("", bin), (Command{"maim", "-s"}));
  EXPECT_EQ(FindCaptureCommand("  my-tool  --area $(rm -rf ~) ", bin),
            (Command{"my-tool", "--area", "$(rm", "-rf", "~)"}))
      << "words, never a shell";
}

// UI tasks are queued here and run by the test.
class QueuedUiThread : public TaskRunner {
 public:
  QueuedUiThread() : id_(std::this_thread::get_id()) { SetTaskRunner(ThreadId::kUI, this); }
  ~QueuedUiThread() override { SetTaskRunner(ThreadId::kUI, nullptr); }
  bool PostTask(Task task) override {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    wake_.notify_all();
    return true;
  }
  bool PostDelayedTask(Task task, int64_t) override { return PostTask(std::move(task)); }
  bool RunsTasksOnCurrentThread() const override { return std::this_thread::get_id() == id_; }
  // Runs UI tasks until `done` holds (at most 20 s).
  bool RunUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      Task task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!wake_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }
  // Runs UI tasks as they come for `ms` milliseconds (a nested main loop).
  void RunFor(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      Task task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!wake_.wait_until(lock, until, [this] { return !tasks_.empty(); })) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

 private:
  std::thread::id id_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
};

TEST_F(ScreenCaptureToolTest, CapturesRunOneAfterAnotherAndEachGetsItsOwnResult) {
  QueuedUiThread ui;
  std::vector<std::string> log;
  std::mutex log_mutex;
  int calls = 0;
  CaptureService::GetInstance()->set_capturer_for_testing([&](std::string* png) {
    int call;
    {
      std::lock_guard<std::mutex> lock(log_mutex);
      call = ++calls;
      log.push_back("start " + std::to_string(call));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
      std::lock_guard<std::mutex> lock(log_mutex);
      log.push_back("end " + std::to_string(call));
    }
    if (call == 2) return false;  // the second is cancelled
    *png = kPng;
    return true;
  });
  std::vector<std::string> results;
  CaptureService::GetInstance()->Capture(
      [&](const std::string& image) { results.push_back(image); });
  CaptureService::GetInstance()->Capture(
      [&](const std::string& image) { results.push_back(image); });
  ASSERT_TRUE(ui.RunUntil([&] { return results.size() == 2; }));
  EXPECT_EQ(results, (std::vector<std::string>{Base64Encode(kPng), ""}));
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2"}));
  CaptureService::GetInstance()->set_capturer_for_testing(nullptr);
}

TEST_F(ScreenCaptureToolTest, CapturesAskedAtOnceAnswerInRequestOrderOneAtATime) {
  QueuedUiThread ui;
  std::atomic<int> captured{0};
  // Later captures finish faster; each image names its capture.
  CaptureService::GetInstance()->set_capturer_for_testing([&](std::string* png) {
    int call = ++captured;
    std::this_thread::sleep_for(std::chrono::milliseconds((9 - call) * 5));
    *png = kPng + std::to_string(call);
    return true;
  });
  std::vector<std::string> answers;
  int running = 0;
  int most_running = 0;
  for (int i = 1; i <= 8; ++i) {
    CaptureService::GetInstance()->Capture([&, i](const std::string& image) {
      most_running = std::max(most_running, ++running);
      answers.push_back(std::to_string(i) + ":" + image);
      // The first callback runs a nested main loop (a dialog, say) while the
      // other results come in: none of them may start inside it.
      if (i == 1) ui.RunFor(400);
      --running;
    });
  }
  ASSERT_TRUE(ui.RunUntil([&] { return answers.size() == 8; }));
  std::vector<std::string> expected;
  for (int i = 1; i <= 8; ++i) {
    expected.push_back(std::to_string(i) + ":" + Base64Encode(kPng + std::to_string(i)));
  }
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(most_running, 1);
  CaptureService::GetInstance()->set_capturer_for_testing(nullptr);
}

}  // namespace
}  // namespace nimbral
