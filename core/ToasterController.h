#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/ToasterModel.h"
#include "core/ToasterView.h"

namespace nimbral {

// Process-wide toast settings, read by every toast.
struct ToastSettings {
  int32_t width = 160;
  int32_t height = 104;
  int32_t display_ms = 5000;
  int32_t mouse_out_wait_ms = 1000;
};

ToastSettings& GetToastSettings();

// Owns this controller's share of the process's notification-service bridge
// and makes the model of every plain notification. One per app object. UI
// thread.
class ToasterController {
 public:
  // Makes the process's bridge; nullptr when none can be had. Set once at
  // start-up by the part of the host that knows the desktop.
  using ViewFactory = std::function<std::shared_ptr<ToasterView>()>;
  static void SetViewFactory(ViewFactory factory);
  // The process's bridge, or nullptr.
  static std::shared_ptr<ToasterView> CurrentView();

  ToasterController();
  ~ToasterController();
  ToasterController(const ToasterController&) = delete;
  ToasterController& operator=(const ToasterController&) = delete;

  // Reads `width`, `height`, `displayMS` and `mouseOutWaitMS`, in this order,
  // each with its current setting as default; creates the bridge first when
  // the process has none.
  using IntOptionReader = std::function<int32_t(const char* key, int32_t default_value)>;
  void SetOptions(const IntOptionReader& read_int);

  // A new model for `notification`, or nullptr when no bridge can be had.
  std::shared_ptr<ToasterModelBase> CreateModel(std::shared_ptr<ToastNotification> notification);

  bool view_created() const { return view_created_; }

 private:
  // Creates the process's bridge when it has none and this controller made
  // none before; false when there is none afterwards.
  bool EnsureView();

  bool view_created_ = false;
  std::shared_ptr<ToasterView> view_;
};

}  // namespace nimbral
