#pragma once

#include <memory>

namespace nimbral {

class ToasterModelBase;

// The bridge to the desktop's notification service, as the toaster controller
// and the client handler see it. One per process, shared by the controller and
// every model it shows. UI thread.
class ToasterView {
 public:
  virtual ~ToasterView() = default;
  // Hands the model to the service. False when it cannot be shown; otherwise
  // the model later hears Displayed or Failed, then exactly one of Clicked
  // and Closed.
  virtual bool Show(std::shared_ptr<ToasterModelBase> model) = 0;
  // The page has withdrawn the notification: the model is closed (not by the
  // user) and the notification leaves the screen.
  virtual void Close(ToasterModelBase& model) = 0;
};

}  // namespace nimbral
