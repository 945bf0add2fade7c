#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include "engine/Tasks.h"
#include "engine/WorkerThread.h"

namespace nimbral {
namespace {

// The file thread as the engine installs it.
class FileThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    worker_.Start();
    SetTaskRunner(ThreadId::kFile, &worker_);
  }
  void TearDown() override {
    SetTaskRunner(ThreadId::kFile, nullptr);
    worker_.Stop();
  }
  WorkerThread worker_;
};

TEST_F(FileThreadTest, RunsTasksInOrderOnTheFileThreadAndDelayedOnesLater) {
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> done;
  auto add = [&](int value) {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(value);
  };
  ASSERT_TRUE(PostDelayedTask(
      ThreadId::kFile,
      [&] {
        add(4);
        done.set_value();
      },
      30));
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(PostTask(ThreadId::kFile, [&, i] {
      EXPECT_TRUE(CurrentlyOn(ThreadId::kFile));
      add(i);
    }));
  }
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(CurrentlyOn(ThreadId::kFile));
}

TEST_F(FileThreadTest, StopRunsDueTasksAndRefusesNewOnes) {
  std::atomic<int> ran{0};
  for (int i = 0; i < 100; ++i) PostTask(ThreadId::kFile, [&] { ++ran; });
  worker_.Stop();
  EXPECT_EQ(ran.load(), 100);
  EXPECT_FALSE(PostTask(ThreadId::kFile, [] {}));
}

TEST(TasksTest, ThreadWithoutRunnerRefusesTasks) {
  SetTaskRunner(ThreadId::kUI, nullptr);
  EXPECT_FALSE(PostTask(ThreadId::kUI, [] {}));
  EXPECT_FALSE(CurrentlyOn(ThreadId::kUI));
}

}  // namespace
}  // namespace nimbral
