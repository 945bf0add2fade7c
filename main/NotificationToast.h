#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/ToasterModel.h"
#include "engine/Notification.h"
#include "main/NotificationIconLoader.h"

namespace nimbral {

// A page's plain notification as its toast model sees it. A click first runs
// `on_click` (which brings the page's window forward), then tells the page.
class NotificationToast : public ToastNotification {
 public:
  using ClickAction = std::function<void(const std::string& activation_token)>;

  NotificationToast(std::shared_ptr<Notification> notification, ClickAction on_click)
      : notification_(std::move(notification)), on_click_(std::move(on_click)) {}

  std::string IconUrl() const override { return notification_->GetIconURL(); }
  std::string Title() const override { return notification_->GetTitle(); }
  std::string Body() const override { return notification_->GetBody(); }
  std::string ReplaceId() const override { return notification_->GetReplaceId(); }
  void LoadIcon(std::function<void(const std::string& bytes)> done) override {
    LoadNotificationIcon(notification_->GetIconURL(), kMaxNotificationIconBytes, std::move(done));
  }
  void Displayed() override { notification_->DispatchDisplayEvent(); }
  void Error(const std::string& message) override { notification_->DispatchErrorEvent(message); }
  void Closed(bool by_user) override { notification_->DispatchCloseEvent(by_user); }
  void Clicked(const std::string& activation_token) override {
    if (on_click_) on_click_(activation_token);
    notification_->DispatchClickEvent();
  }

 private:
  std::shared_ptr<Notification> notification_;
  ClickAction on_click_;
};

}  // namespace nimbral
