#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace nimbral {

class ToasterView;

// What a toast model needs of the browser's notification: its texts and the
// events that tell the page what became of it. UI thread.
class ToastNotification {
 public:
  virtual ~ToastNotification() = default;
  virtual std::string IconUrl() const = 0;
  virtual std::string Title() const = 0;
  virtual std::string Body() const = 0;
  // The page's tag for the notification; may be empty.
  virtual std::string ReplaceId() const = 0;
  // Whether the notification stays until the user acts on it.
  virtual bool RequiresInteraction() const { return false; }
  // The icon's encoded image, loaded the way the page loads its resources;
  // `done` runs once on the UI thread, with empty bytes when there is none.
  virtual void LoadIcon(std::function<void(const std::string& bytes)> done) { done(std::string()); }
  virtual void Displayed() = 0;
  virtual void Error(const std::string& message) = 0;
  virtual void Closed(bool by_user) = 0;
  // `activation_token` is the notification server's token for raising the
  // page's window (empty when it sent none).
  virtual void Clicked(const std::string& activation_token) = 0;
};

// Text every failure to show a plain notification gives the page.
extern const char kUnableToDisplay[];  // "Unable to display."

// One plain notification while it is handed to the desktop's notification
// service: carries its data to the bridge and the service's answers back to the
// page. Each model gives its notification at most one final event (clicked or
// closed), whatever the service sends afterwards. UI thread.
class ToasterModelBase {
 public:
  ToasterModelBase(std::shared_ptr<ToastNotification> notification,
                   std::shared_ptr<ToasterView> view);
  virtual ~ToasterModelBase();
  ToasterModelBase(const ToasterModelBase&) = delete;
  ToasterModelBase& operator=(const ToasterModelBase&) = delete;

  // Whether the model has a bridge; takes the display time setting when the
  // display time is still 0.
  bool Prepare();
  void Clicked(const std::string& activation_token = std::string());
  void Closed(bool by_user);
  // The service has shown the notification, or could not.
  void Displayed();
  void Failed();

  // The replace id (empty when there is no notification).
  std::string Key() const { return ReplaceId(); }
  std::string IconUrl() const;
  std::string Title() const;
  std::string Body() const;
  std::string ReplaceId() const;
  bool RequiresInteraction() const;
  // The notification's icon (see ToastNotification::LoadIcon).
  void LoadIcon(std::function<void(const std::string& bytes)> done);

  int32_t sequence_number() const { return sequence_number_; }
  int32_t display_ms() const { return display_ms_; }
  bool answered() const { return answered_; }
  const std::shared_ptr<ToasterView>& view() const { return view_; }
  const std::shared_ptr<ToastNotification>& notification() const { return notification_; }

  // The next model gets sequence number 1 again.
  static void ResetSequenceForTesting();

 private:
  std::string LogTail() const;

  int32_t sequence_number_;
  int32_t display_ms_ = 0;
  bool answered_ = false;
  std::shared_ptr<ToastNotification> notification_;
  std::shared_ptr<ToasterView> view_;
};

class ToasterModel : public ToasterModelBase {
 public:
  using ToasterModelBase::ToasterModelBase;
};

}  // namespace nimbral
