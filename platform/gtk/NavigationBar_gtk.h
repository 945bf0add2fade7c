#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/NativeWindow.h"

namespace nimbral {

// The navigation bar: "Back", "Forward", "Reload", "Stop" (72 × 22 each, the
// first 8 from the left) and a URL field 8 after them up to 8 before the
// right edge, in a 32-pixel strip that slides in and out through a revealer.
// The revealer is hidden while the bar is, so that it asks for no space.
class NavigationBarGtk {
 public:
  NavigationBarGtk();
  NavigationBarGtk(const NavigationBarGtk&) = delete;
  NavigationBarGtk& operator=(const NavigationBarGtk&) = delete;

  // The revealer to pack into the window (floating until packed).
  GtkWidget* widget() const { return revealer_; }
  void set_delegate(NavigationBarDelegate* delegate) { delegate_ = delegate; }

  void SetShown(bool shown);
  bool IsShown() const { return shown_; }
  void SetEnabled(NavControl control, bool enabled);
  bool IsEnabled(NavControl control) const;
  void SetUrlText(const std::string& text);
  std::string UrlText() const;
  void Focus(NavControl control);

 private:
  GtkWidget* Control(NavControl control) const;
  GtkWidget* AddButton(GtkWidget* box, const char* title, NavControl control);
  static void OnClicked(GtkButton* button, gpointer self);
  static void OnActivate(GtkEntry* entry, gpointer self);
  static void OnChildRevealed(GObject* revealer, GParamSpec*, gpointer self);

  GtkWidget* revealer_;
  GtkWidget* buttons_[4];
  GtkWidget* url_;
  bool shown_ = false;
  NavigationBarDelegate* delegate_ = nullptr;
};

}  // namespace nimbral
