#include "platform/DownloadNotices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/fakes/FakeDesktopNotifier.h"

namespace nimbral {
namespace {

class RecordingLauncher : public FileLauncher {
 public:
  explicit RecordingLauncher(std::vector<std::string>* calls) : calls_(calls) {}
  void Open(const std::string& path) override { calls_->push_back("open " + path); }
  void ShowInFolder(const std::string& path) override { calls_->push_back("show " + path); }

 private:
  std::vector<std::string>* calls_;
};

class DownloadNoticesTest : public ::testing::Test {
 protected:
  DownloadNoticesTest()
      : notices_(
            [this]() {
              auto notifier = std::make_unique<FakeDesktopNotifier>();
              notifier_ = notifier.get();
              ++notifiers_made_;
              return notifier;
            },
            std::make_unique<RecordingLauncher>(&launched_)) {}

  // Announces a download; the dialog, when it comes, is recorded.
  void Announce(const std::string& path) {
    notices_.Announce("File Download", "the text", path, [this]() { ++dialogs_; });
  }

  FakeDesktopNotifier* notifier_ = nullptr;
  int notifiers_made_ = 0;
  std::vector<std::string> launched_;
  int dialogs_ = 0;
  DownloadNotices notices_;
};

TEST_F(DownloadNoticesTest, ASavedFileOffersOpenAndShowInFolder) {
  EXPECT_EQ(notifiers_made_, 0);  // nothing reaches the bus before a download ends
  Announce("/home/u/Downloads/a.bin");
  ASSERT_EQ(notifier_->sent.size(), 1u);
  const DesktopNotificationRequest& request = notifier_->sent[0].request;
  EXPECT_EQ(request.title, "File Download");
  EXPECT_EQ(request.body, "the text");
  ASSERT_EQ(request.actions.size(), 2u);
  EXPECT_EQ(request.actions[0].label, "Open");
  EXPECT_EQ(request.actions[1].label, "Show in Folder");

  uint32_t id = notifier_->Accept(0);
  notifier_->Click(id);  // the body alone does nothing to the file
  EXPECT_TRUE(launched_.empty());
  notifier_->Act(id, "unknown");
  notifier_->Act(id + 1, DownloadNotices::kOpenAction);
  EXPECT_TRUE(launched_.empty());
  notifier_->Act(id, DownloadNotices::kShowAction);
  EXPECT_EQ(launched_, std::vector<std::string>{"show /home/u/Downloads/a.bin"});
  EXPECT_EQ(notifier_->closed, std::vector<uint32_t>{id});

  Announce("/home/u/Downloads/b.bin");
  uint32_t second = notifier_->Accept(1);
  notifier_->Act(second, DownloadNotices::kOpenAction);
  EXPECT_EQ(launched_.back(), "open /home/u/Downloads/b.bin");
  // Once acted on, or once closed, it offers nothing more.
  notifier_->Act(second, DownloadNotices::kShowAction);
  Announce("/home/u/Downloads/c.bin");
  uint32_t third = notifier_->Accept(2);
  notifier_->Close(third, 2);
  notifier_->Act(third, DownloadNotices::kOpenAction);
  EXPECT_EQ(launched_.size(), 2u);
  EXPECT_EQ(dialogs_, 0);
  EXPECT_EQ(notifiers_made_, 1);
}

TEST_F(DownloadNoticesTest, AFailedDownloadHasNoActions) {
  Announce("");
  ASSERT_EQ(notifier_->sent.size(), 1u);
  EXPECT_TRUE(notifier_->sent[0].request.actions.empty());
}

TEST_F(DownloadNoticesTest, WithoutAServerTheDialogComesInstead) {
  Announce("/home/u/Downloads/a.bin");
  notifier_->Refuse(0);
  EXPECT_EQ(dialogs_, 1);
}

}  // namespace
}  // namespace nimbral
