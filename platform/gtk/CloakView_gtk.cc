#include "platform/gtk/CloakView_gtk.h"

namespace nimbral {

CloakViewGtk::CloakViewGtk(GtkOverlay* overlay) : area_(gtk_drawing_area_new()) {
  gtk_widget_set_no_show_all(area_, TRUE);
  gtk_widget_set_halign(area_, GTK_ALIGN_FILL);
  gtk_widget_set_valign(area_, GTK_ALIGN_FILL);
  g_signal_connect(area_, "draw", G_CALLBACK(&CloakViewGtk::OnDraw), this);
  gtk_overlay_add_overlay(overlay, area_);
  g_object_ref(area_);
}

CloakViewGtk::~CloakViewGtk() {
  if (idle_) g_source_remove(idle_);
  g_signal_handlers_disconnect_by_data(area_, this);
  g_object_unref(area_);
}

void CloakViewGtk::Show(std::function<void()> on_painted) {
  on_painted_ = std::move(on_painted);
  paint_count_ = 0;
  gtk_widget_show(area_);
  gtk_widget_queue_draw(area_);
}

void CloakViewGtk::Hide() {
  on_painted_ = nullptr;
  if (idle_) g_source_remove(idle_);
  idle_ = 0;
  gtk_widget_hide(area_);
}

gboolean CloakViewGtk::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* cloak = static_cast<CloakViewGtk*>(self);
  GtkStyleContext* style = gtk_widget_get_style_context(gtk_widget_get_toplevel(widget));
  const int width = gtk_widget_get_allocated_width(widget);
  const int height = gtk_widget_get_allocated_height(widget);
  // The window's own background, fully opaque.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  gtk_render_background(style, cr, 0, 0, width, height);
  if (cloak->paint_count_++ == 0 && cloak->on_painted_ && !cloak->idle_) {
    // The callback may call into page script; not from inside a paint.
    cloak->idle_ =
        g_idle_add_full(G_PRIORITY_HIGH_IDLE, &CloakViewGtk::OnPaintedIdle, cloak, nullptr);
  }
  return TRUE;
}

gboolean CloakViewGtk::OnPaintedIdle(gpointer self) {
  auto* cloak = static_cast<CloakViewGtk*>(self);
  cloak->idle_ = 0;
  std::function<void()> callback = std::move(cloak->on_painted_);
  cloak->on_painted_ = nullptr;
  if (callback) callback();
  return G_SOURCE_REMOVE;
}

}  // namespace nimbral
