#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/DesktopNotifier.h"
#include "platform/FileLauncher.h"

namespace nimbral {

// Tells the user that a download has ended with a desktop notification
// instead of a dialog: a saved file offers "Open" and "Show in Folder". When
// the server cannot show the notification, the caller's fallback (the
// dialog) runs instead. UI thread.
class DownloadNotices : public DesktopNotifierObserver {
 public:
  static const char kOpenAction[];
  static const char kShowAction[];

  // The notifier is made when the first download ends.
  using NotifierFactory = std::function<std::unique_ptr<DesktopNotifier>()>;
  DownloadNotices(NotifierFactory make_notifier, std::unique_ptr<FileLauncher> launcher);
  ~DownloadNotices() override;
  DownloadNotices(const DownloadNotices&) = delete;
  DownloadNotices& operator=(const DownloadNotices&) = delete;

  // `path` is the saved file; empty when the download failed.
  void Announce(const std::string& title, const std::string& text, const std::string& path,
                std::function<void()> fallback);

  void OnNotificationClicked(uint32_t id, const std::string& activation_token) override {}
  void OnNotificationAction(uint32_t id, const std::string& action,
                            const std::string& activation_token) override;
  void OnNotificationClosed(uint32_t id, uint32_t reason) override { files_.erase(id); }
  void OnServiceGone() override { files_.clear(); }

  // The process's notices (not owned), or nullptr: downloads end in a dialog.
  static DownloadNotices* Default();
  static void SetDefault(DownloadNotices* notices);

 private:
  NotifierFactory make_notifier_;
  std::unique_ptr<DesktopNotifier> notifier_;
  std::unique_ptr<FileLauncher> launcher_;
  std::map<uint32_t, std::string> files_;   // server id -> saved file
  std::shared_ptr<DownloadNotices*> self_;  // lets answers outlive this object safely
};

}  // namespace nimbral
