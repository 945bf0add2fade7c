#pragma once

#include "api/MenuObject.h"
#include "core/Menu.h"

namespace nimbral {

// The delegate of a pop-up menu while it is open: keeps its menu object alive
// and registered, and ends the tracking in the main-loop step after the menu
// closed, so that the chosen item's command (which the toolkit delivers after
// the menu has closed) still finds the item. UI thread only.
class NimbralMenuTracker : public MenuDelegate,
                           public std::enable_shared_from_this<NimbralMenuTracker> {
 public:
  explicit NimbralMenuTracker(CefRefPtr<MenuObject> menu_object);
  ~NimbralMenuTracker() override;

  void MenuNeedsUpdate(Menu& menu) override;
  void MenuWillOpen(Menu& menu) override;
  void MenuDidClose(Menu& menu) override;
  void DelayedMenuClose();

 private:
  CefRefPtr<MenuObject> menu_object_;
};

}  // namespace nimbral
