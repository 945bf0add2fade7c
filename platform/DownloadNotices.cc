#include "platform/DownloadNotices.h"

#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

DownloadNotices* g_default = nullptr;

}  // namespace

const char DownloadNotices::kOpenAction[] = "open";
const char DownloadNotices::kShowAction[] = "show-in-folder";

DownloadNotices::DownloadNotices(NotifierFactory make_notifier,
                                 std::unique_ptr<FileLauncher> launcher)
    : make_notifier_(std::move(make_notifier)),
      launcher_(std::move(launcher)),
      self_(std::make_shared<DownloadNotices*>(this)) {}

DownloadNotices::~DownloadNotices() {
  if (notifier_) notifier_->SetObserver(nullptr);
  if (g_default == this) g_default = nullptr;
}

void DownloadNotices::Announce(const std::string& title, const std::string& text,
                               const std::string& path, std::function<void()> fallback) {
  if (!notifier_ && make_notifier_) {
    notifier_ = make_notifier_();
    make_notifier_ = nullptr;
    if (notifier_) notifier_->SetObserver(this);
  }
  if (!notifier_) return fallback();
  DesktopNotificationRequest request;
  request.title = title;
  request.body = text;
  if (!path.empty()) {
    request.actions = {{kOpenAction, "Open"}, {kShowAction, "Show in Folder"}};
  }
  std::weak_ptr<DownloadNotices*> weak = self_;
  notifier_->Notify(request, [weak, path, fallback](bool ok, uint32_t id) {
    auto self = weak.lock();
    if (!ok) {
      fallback();
      return;
    }
    if (self && !path.empty()) (*self)->files_[id] = path;
  });
}

void DownloadNotices::OnNotificationAction(uint32_t id, const std::string& action,
                                           const std::string& activation_token) {
  auto found = files_.find(id);
  if (found == files_.end()) return;
  std::string path = found->second;
  NIMBRAL_TRACE(kTraceApp) << "DownloadNotices: " << action << " for a download";
  if (action == kOpenAction) {
    launcher_->Open(path);
  } else if (action == kShowAction) {
    launcher_->ShowInFolder(path);
  } else {
    return;
  }
  files_.erase(found);
  notifier_->CloseNotification(id);
}

DownloadNotices* DownloadNotices::Default() { return g_default; }

void DownloadNotices::SetDefault(DownloadNotices* notices) { g_default = notices; }

}  // namespace nimbral
