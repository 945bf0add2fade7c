#include "api/NimbralMenuTracker.h"

#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"

namespace nimbral {

NimbralMenuTracker::NimbralMenuTracker(CefRefPtr<MenuObject> menu_object)
    : menu_object_(std::move(menu_object)) {}

NimbralMenuTracker::~NimbralMenuTracker() {
  NIMBRAL_TRACE(kTraceApp) << "NimbralMenuTracker::dealloc";
}

void NimbralMenuTracker::MenuNeedsUpdate(Menu& menu) {
  // A tracked pop-up had its update before it was shown.
}

void NimbralMenuTracker::MenuWillOpen(Menu& menu) {
  NIMBRAL_TRACE(kTraceApp) << "NimbralMenuTracker::menuWillOpen";
}

void NimbralMenuTracker::MenuDidClose(Menu& menu) {
  NIMBRAL_TRACE(kTraceApp) << "NimbralMenuTracker::menuDidClose";
  std::shared_ptr<NimbralMenuTracker> self = shared_from_this();
  PostTask(ThreadId::kUI, [self]() { self->DelayedMenuClose(); });
}

void NimbralMenuTracker::DelayedMenuClose() {
  NIMBRAL_TRACE(kTraceApp) << "NimbralMenuTracker::delayedMenuClose";
  // Held for the call: ending the tracking drops the object's own references.
  CefRefPtr<MenuObject> menu_object = menu_object_;
  if (menu_object) menu_object->EndTracking();
}

}  // namespace nimbral
