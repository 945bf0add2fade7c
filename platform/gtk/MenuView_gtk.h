#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "core/Menu.h"

namespace nimbral {

// Draws one model menu into a GtkMenuShell (a GtkMenuBar or a GtkMenu) and
// keeps it drawn: every change of the menu redraws the shell in an idle, or
// at once before the menu is shown. Each submenu gets a GtkMenu with a view of
// its own. The view belongs to its shell and goes with it.
//
// Items: separators as GtkSeparatorMenuItem; checked or radio-marked items as
// GtkCheckMenuItem (drawn as radio when marked), whose state the model keeps;
// sensitivity from `enabled`; titles as plain text. Key equivalents become
// accelerators of `accel_group` when one is given (menu bars), else they are
// only shown.
class MenuViewGtk : public MenuObserver {
 public:
  // Items the host adds after the model's items (the tray's own items).
  using Trailer = std::function<void(GtkMenuShell* shell)>;

  // Creates the view, owned by `shell`, and draws the menu.
  static MenuViewGtk* Attach(GtkMenuShell* shell, std::shared_ptr<Menu> menu,
                             GtkAccelGroup* accel_group, Trailer trailer = Trailer());
  static MenuViewGtk* FromShell(GtkMenuShell* shell);

  void OnMenuChanged(Menu& menu) override;
  // Redraws now when the menu changed since the last drawing.
  void RedrawIfChanged();
  const std::shared_ptr<Menu>& menu() const { return menu_; }

  // The GDK key and modifiers of a key equivalent (0 when there is none).
  static guint KeyvalOf(char16_t key);
  static GdkModifierType ModifiersOf(uint32_t mask, char16_t key);

 private:
  MenuViewGtk(GtkMenuShell* shell, std::shared_ptr<Menu> menu, GtkAccelGroup* accel_group,
              Trailer trailer);
  ~MenuViewGtk() override;
  static void Destroy(gpointer self);
  static gboolean OnIdle(gpointer self);
  static void OnShow(GtkWidget* menu, gpointer self);
  static void OnActivate(GtkMenuItem* widget, gpointer item);

  void Redraw();
  GtkWidget* CreateItem(const std::shared_ptr<MenuItem>& item, const std::string& mnemonic_label);

  GtkMenuShell* shell_;
  std::shared_ptr<Menu> menu_;
  GtkAccelGroup* accel_group_;
  Trailer trailer_;
  bool changed_ = false;
  guint idle_ = 0;
};

}  // namespace nimbral
