#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace nimbral {

// An opaque cover laid over the page in the window's overlay. The page below
// stays mapped (hiding it would make the document hidden and stop its
// rendering). The painted callback runs once, from an idle source after the
// cover's first paint.
class CloakViewGtk {
 public:
  explicit CloakViewGtk(GtkOverlay* overlay);
  ~CloakViewGtk();
  CloakViewGtk(const CloakViewGtk&) = delete;
  CloakViewGtk& operator=(const CloakViewGtk&) = delete;

  void Show(std::function<void()> on_painted);
  void Hide();
  bool IsShown() const { return gtk_widget_get_visible(area_); }

 private:
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnPaintedIdle(gpointer self);

  GtkWidget* area_;
  std::function<void()> on_painted_;
  int paint_count_ = 0;
  guint idle_ = 0;
};

}  // namespace nimbral
