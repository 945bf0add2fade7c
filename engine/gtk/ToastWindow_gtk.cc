#include "engine/gtk/ToastWindow_gtk.h"

namespace nimbral {
namespace {

// The size the toasts need, and how often a window manager that answered with
// another size has been asked again.
struct ToastSize {
  int width = 0;
  int height = 0;
  int retries = 0;
};
const char kToastSizeKey[] = "nimbral-toast-size";
constexpr int kMaxResizeRetries = 5;

ToastSize* SizeOf(GtkWindow* window) {
  auto* size = static_cast<ToastSize*>(g_object_get_data(G_OBJECT(window), kToastSizeKey));
  if (!size) {
    size = new ToastSize();
    g_object_set_data_full(G_OBJECT(window), kToastSizeKey, size,
                           [](gpointer data) { delete static_cast<ToastSize*>(data); });
  }
  return size;
}

GdkRectangle PrimaryWorkArea(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area = {0, 0, 0, 0};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

void Anchor(GtkWindow* window, int width, int height) {
  GdkRectangle area = PrimaryWorkArea(window);
  gtk_window_move(window, area.x + area.width - width, area.y + area.height - height);
}

// Whatever resized the window (the page, the window manager), its corner
// stays where it belongs.
gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer) {
  ToastSize* wanted = SizeOf(GTK_WINDOW(widget));
  if (wanted->width > 0 && (event->width != wanted->width || event->height != wanted->height) &&
      wanted->retries < kMaxResizeRetries) {
    // A resize crossed with an earlier one: ask again for the size the toasts need.
    ++wanted->retries;
    gtk_window_resize(GTK_WINDOW(widget), wanted->width, wanted->height);
    Anchor(GTK_WINDOW(widget), wanted->width, wanted->height);
    return FALSE;
  }
  GdkRectangle area = PrimaryWorkArea(GTK_WINDOW(widget));
  int x = area.x + area.width - event->width;
  int y = area.y + area.height - event->height;
  if (event->x != x || event->y != y) gtk_window_move(GTK_WINDOW(widget), x, y);
  return FALSE;
}

}  // namespace

void ConfigureToastWindow(GtkWindow* window) {
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
  g_signal_connect(window, "configure-event", G_CALLBACK(&OnConfigure), nullptr);
}

void SetToastWindowSize(GtkWindow* window, int width, int height) {
  if (width <= 0 || height <= 0) {
    gtk_widget_hide(GTK_WIDGET(window));
    return;
  }
  ToastSize* wanted = SizeOf(window);
  *wanted = ToastSize{width, height, 0};
  gtk_window_set_default_size(window, width, height);
  gtk_window_resize(window, width, height);
  Anchor(window, width, height);
  gtk_widget_show(GTK_WIDGET(window));
}

}  // namespace nimbral
