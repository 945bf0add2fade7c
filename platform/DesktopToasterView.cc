#include "platform/DesktopToasterView.h"

#include <vector>

#include "core/NimbralSwitches.h"
#include "core/ToasterModel.h"

namespace nimbral {

DesktopToasterView::DesktopToasterView(std::unique_ptr<DesktopNotifier> notifier)
    : notifier_(std::move(notifier)) {
  if (notifier_) notifier_->SetObserver(this);
}

DesktopToasterView::~DesktopToasterView() {
  if (notifier_) notifier_->SetObserver(nullptr);
  std::map<Serial, Entry> left;
  left.swap(entries_);
  by_replace_id_.clear();
  by_server_id_.clear();
  for (auto& entry : left) entry.second.model->Closed(false);
}

bool DesktopToasterView::Show(std::shared_ptr<ToasterModelBase> model) {
  if (!model || !notifier_) return false;
  Entry entry;
  entry.model = model;
  entry.replace_id = model->Key();
  DesktopNotificationRequest request;
  request.title = model->Title();
  request.body = model->Body();
  request.icon_url = model->IconUrl();
  request.expire_timeout_ms = model->display_ms();
  if (!entry.replace_id.empty()) {
    auto older = by_replace_id_.find(entry.replace_id);
    if (older != by_replace_id_.end()) {
      // The newer notification takes the older one's place on screen.
      Entry replaced = Take(older->second);
      request.replaces_id = replaced.server_id;
      NIMBRAL_TRACE(kTraceToaster) << "DesktopToasterView::Show replaces id " << replaced.server_id;
      replaced.model->Closed(false);
    }
  }
  Serial serial = next_serial_++;
  if (!entry.replace_id.empty()) by_replace_id_[entry.replace_id] = serial;
  entries_[serial] = std::move(entry);
  std::weak_ptr<DesktopToasterView> weak = weak_from_this();
  notifier_->Notify(request, [weak, serial](bool ok, uint32_t server_id) {
    if (auto self = weak.lock()) self->OnNotifyReply(serial, ok, server_id);
  });
  return true;
}

void DesktopToasterView::OnNotifyReply(Serial serial, bool ok, uint32_t server_id) {
  auto found = entries_.find(serial);
  if (found == entries_.end()) {
    // Withdrawn or replaced while the server was still answering: take it off
    // the screen now that its id is known.
    if (ok && server_id && !by_server_id_.count(server_id)) notifier_->CloseNotification(server_id);
    return;
  }
  if (!ok || server_id == 0) {
    Entry failed = Take(serial);
    failed.model->Failed();
    return;
  }
  found->second.server_id = server_id;
  by_server_id_[server_id] = serial;
  std::shared_ptr<ToasterModelBase> model = found->second.model;
  model->Displayed();
}

void DesktopToasterView::Close(ToasterModelBase& model) {
  Serial serial = FindByModel(model);
  if (serial) {
    Entry closed = Take(serial);
    if (closed.server_id) notifier_->CloseNotification(closed.server_id);
  }
  model.Closed(false);
}

void DesktopToasterView::OnNotificationClicked(uint32_t id, const std::string& activation_token) {
  Serial serial = FindByServerId(id);
  if (!serial) return;
  Entry clicked = Take(serial);
  // Some servers leave a notification up after its action; it has done its job.
  notifier_->CloseNotification(id);
  clicked.model->Clicked(activation_token);
}

void DesktopToasterView::OnNotificationClosed(uint32_t id, uint32_t reason) {
  if (reason == kCloseReasonClosedByCall) return;  // our own Close: already answered
  Serial serial = FindByServerId(id);
  if (!serial) return;
  Entry closed = Take(serial);
  closed.model->Closed(reason == kCloseReasonDismissed);
}

void DesktopToasterView::OnServiceGone() {
  NIMBRAL_TRACE(kTraceToaster) << "DesktopToasterView::OnServiceGone closing " << entries_.size()
                               << " notifications";
  std::map<Serial, Entry> left;
  left.swap(entries_);
  by_replace_id_.clear();
  by_server_id_.clear();
  for (auto& entry : left) entry.second.model->Closed(false);
}

DesktopToasterView::Entry DesktopToasterView::Take(Serial serial) {
  auto found = entries_.find(serial);
  if (found == entries_.end()) return Entry();
  Entry entry = std::move(found->second);
  entries_.erase(found);
  if (!entry.replace_id.empty()) {
    auto tagged = by_replace_id_.find(entry.replace_id);
    if (tagged != by_replace_id_.end() && tagged->second == serial) by_replace_id_.erase(tagged);
  }
  if (entry.server_id) {
    auto known = by_server_id_.find(entry.server_id);
    if (known != by_server_id_.end() && known->second == serial) by_server_id_.erase(known);
  }
  return entry;
}

DesktopToasterView::Serial DesktopToasterView::FindByServerId(uint32_t server_id) const {
  auto found = by_server_id_.find(server_id);
  return found == by_server_id_.end() ? 0 : found->second;
}

DesktopToasterView::Serial DesktopToasterView::FindByModel(const ToasterModelBase& model) const {
  for (const auto& entry : entries_) {
    if (entry.second.model.get() == &model) return entry.first;
  }
  return 0;
}

}  // namespace nimbral
