#include "platform/DesktopToasterView.h"

#include <vector>

#include "core/NimbralSwitches.h"
#include "core/ToasterController.h"
#include "core/ToasterModel.h"

namespace nimbral {
namespace {

// How long the server keeps a notification on screen: as the user's desktop
// is set up unless the page chose its own display time; until the user acts
// when the page asks for that.
int32_t ExpireTimeoutFor(const ToasterModelBase& model) {
  if (model.RequiresInteraction()) return 0;
  if (model.display_ms() == ToastSettings().display_ms) return -1;
  return model.display_ms();
}

}  // namespace

DesktopToasterView::DesktopToasterView(std::unique_ptr<DesktopNotifier> notifier, Deferrer defer)
    : notifier_(std::move(notifier)), defer_(std::move(defer)) {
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
  request.expire_timeout_ms = ExpireTimeoutFor(*model);
  if (!entry.replace_id.empty()) {
    auto older = by_replace_id_.find(entry.replace_id);
    if (older != by_replace_id_.end()) {
      // The newer notification takes the older one's place on screen.
      Entry replaced = Take(older->second);
      request.replaces_id = replaced.server_id;
      replaced.model->Closed(false);
    } else {
      request.replaces_id = TakeWithdrawn(entry.replace_id);
    }
    if (request.replaces_id) {
      NIMBRAL_TRACE(kTraceToaster)
          << "DesktopToasterView::Show replaces id " << request.replaces_id;
    }
  }
  Serial serial = next_serial_++;
  if (!entry.replace_id.empty()) by_replace_id_[entry.replace_id] = serial;
  entries_[serial] = std::move(entry);
  std::weak_ptr<DesktopToasterView> weak = weak_from_this();
  model->LoadIcon([weak, serial, request](const std::string& icon) {
    if (auto self = weak.lock()) self->Send(serial, request, icon);
  });
  return true;
}

void DesktopToasterView::Send(Serial serial, DesktopNotificationRequest request,
                              const std::string& icon) {
  if (!entries_.count(serial)) {
    // Withdrawn while its icon loaded: a notification it replaces goes too.
    if (request.replaces_id) notifier_->CloseNotification(request.replaces_id);
    return;
  }
  request.icon_bytes = icon;
  std::weak_ptr<DesktopToasterView> weak = weak_from_this();
  notifier_->Notify(request, [weak, serial](bool ok, uint32_t server_id) {
    if (auto self = weak.lock()) self->OnNotifyReply(serial, ok, server_id);
  });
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
    if (closed.server_id) Withdraw(closed.replace_id, closed.server_id);
  }
  model.Closed(false);
}

void DesktopToasterView::Withdraw(const std::string& replace_id, uint32_t server_id) {
  if (replace_id.empty() || !defer_) return notifier_->CloseNotification(server_id);
  auto older = withdrawn_.find(replace_id);
  if (older != withdrawn_.end()) notifier_->CloseNotification(older->second);
  withdrawn_[replace_id] = server_id;
  std::weak_ptr<DesktopToasterView> weak = weak_from_this();
  defer_([weak, replace_id, server_id]() {
    auto self = weak.lock();
    if (!self) return;
    auto found = self->withdrawn_.find(replace_id);
    if (found == self->withdrawn_.end() || found->second != server_id) return;
    self->withdrawn_.erase(found);
    self->notifier_->CloseNotification(server_id);
  });
}

uint32_t DesktopToasterView::TakeWithdrawn(const std::string& replace_id) {
  auto found = withdrawn_.find(replace_id);
  if (found == withdrawn_.end()) return 0;
  uint32_t server_id = found->second;
  withdrawn_.erase(found);
  return server_id;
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
  // Only notifications the server has shown are gone with it; the others
  // still hear from their own Notify calls.
  std::vector<Serial> shown;
  for (const auto& entry : entries_) {
    if (entry.second.server_id) shown.push_back(entry.first);
  }
  NIMBRAL_TRACE(kTraceToaster) << "DesktopToasterView::OnServiceGone closing " << shown.size()
                               << " notifications";
  withdrawn_.clear();
  for (Serial serial : shown) Take(serial).model->Closed(false);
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
