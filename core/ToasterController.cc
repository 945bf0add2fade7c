#include "core/ToasterController.h"

#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

ToasterController::ViewFactory& Factory() {
  static auto* factory = new ToasterController::ViewFactory();
  return *factory;
}

// The process's bridge: held by the controller that made it and by every model
// it shows; forgotten when the last of them lets go.
std::weak_ptr<ToasterView>& ProcessView() {
  static auto* view = new std::weak_ptr<ToasterView>();
  return *view;
}

}  // namespace

ToastSettings& GetToastSettings() {
  static ToastSettings settings;
  return settings;
}

void ToasterController::SetViewFactory(ViewFactory factory) { Factory() = std::move(factory); }

std::shared_ptr<ToasterView> ToasterController::CurrentView() { return ProcessView().lock(); }

ToasterController::ToasterController() {
  NIMBRAL_TRACE(kTraceToaster) << "ToasterController created";
}

ToasterController::~ToasterController() {
  NIMBRAL_TRACE(kTraceToaster) << "ToasterController destroyed";
  if (!view_created_) return;
  view_.reset();
  view_created_ = false;
  NIMBRAL_TRACE(kTraceToaster) << "~ToasterController - remaining ToasterView refs: "
                               << ProcessView().use_count();
}

bool ToasterController::EnsureView() {
  if (!view_) view_ = ProcessView().lock();
  if (view_) return true;
  if (view_created_ || !Factory()) return false;
  view_ = Factory()();
  if (!view_) return false;
  ProcessView() = view_;
  view_created_ = true;
  return true;
}

void ToasterController::SetOptions(const IntOptionReader& read_int) {
  EnsureView();
  ToastSettings& settings = GetToastSettings();
  settings.width = read_int("width", settings.width);
  settings.height = read_int("height", settings.height);
  settings.display_ms = read_int("displayMS", settings.display_ms);
  settings.mouse_out_wait_ms = read_int("mouseOutWaitMS", settings.mouse_out_wait_ms);
}

std::shared_ptr<ToasterModelBase> ToasterController::CreateModel(
    std::shared_ptr<ToastNotification> notification) {
  if (!EnsureView()) return nullptr;
  return std::make_shared<ToasterModel>(std::move(notification), view_);
}

}  // namespace nimbral
