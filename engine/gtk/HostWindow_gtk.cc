#include "engine/gtk/HostWindow_gtk.h"

#include <gdk/gdkx.h>

#include "engine/Tasks.h"
#include "engine/gtk/ToastWindow_gtk.h"

namespace nimbral {
namespace {

const char kSelfKey[] = "nimbral-host-window";
// Set by the window system's frame layout: the box the page goes into.
const char kContentSlotKey[] = "nimbral-content-slot";
// The window's content: a vertical box, bars on top, the web view below.
const char kContentBoxKey[] = "nimbral-window-box";

}  // namespace

HostWindowGtk::HostWindowGtk(const HostWindowOptions& options,
                             std::function<void(WindowHandle)> on_destroy)
    : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      is_toast_(options.is_toast),
      on_destroy_(std::move(on_destroy)) {
  if (is_toast_) ConfigureToastWindow(GTK_WINDOW(window_));
  gtk_window_set_default_size(GTK_WINDOW(window_), options.width, options.height);
  gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
  g_object_set_data(G_OBJECT(window_), kSelfKey, this);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
  gtk_widget_show(box);
  g_object_set_data(G_OBJECT(window_), kContentBoxKey, box);
  g_signal_connect(window_, "destroy", G_CALLBACK(&HostWindowGtk::OnDestroy), this);
}

HostWindowGtk* HostWindowGtk::FromHandle(WindowHandle handle) {
  if (handle == kNullWindowHandle) return nullptr;
  GtkWidget* widget = reinterpret_cast<GtkWidget*>(handle);
  return static_cast<HostWindowGtk*>(g_object_get_data(G_OBJECT(widget), kSelfKey));
}

WindowHandle HostWindowGtk::GetHandle() const { return reinterpret_cast<WindowHandle>(window_); }

void HostWindowGtk::SetTitle(const std::string& title) {
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

std::string HostWindowGtk::GetTitle() const {
  const char* title = gtk_window_get_title(GTK_WINDOW(window_));
  return title ? title : "";
}

void HostWindowGtk::Show() {
  if (is_toast_) {
    // Never focused; shown only while it has toasts to show.
    if (has_toast_size_) gtk_widget_show(window_);
    return;
  }
  RemovePlaceholder();
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void HostWindowGtk::ShowPlaceholder() {
  if (is_toast_ || placeholder_ || gtk_widget_get_visible(window_)) return;
  // The page's view stays hidden: an empty view would paint white. The
  // stand-in takes the theme's window background.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 24);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  const char* icon_name = gtk_window_get_default_icon_name();
  GtkWidget* icon =
      gtk_image_new_from_icon_name(icon_name ? icon_name : "image-missing", GTK_ICON_SIZE_DIALOG);
  gtk_image_set_pixel_size(GTK_IMAGE(icon), 128);
  GtkWidget* spinner = gtk_spinner_new();
  gtk_widget_set_size_request(spinner, 32, 32);
  gtk_spinner_start(GTK_SPINNER(spinner));
  gtk_box_pack_start(GTK_BOX(box), icon, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), spinner, FALSE, FALSE, 0);
  placeholder_ = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(placeholder_), box);
  gtk_box_pack_end(ContentBox(), placeholder_, TRUE, TRUE, 0);
  gtk_widget_show_all(placeholder_);
  if (view_) gtk_widget_hide(view_);
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void HostWindowGtk::RemovePlaceholder() {
  if (!placeholder_) return;
  gtk_widget_destroy(placeholder_);
  placeholder_ = nullptr;
  if (view_) {
    gtk_widget_show(view_);
    gtk_widget_grab_focus(view_);
  }
}

GtkBox* HostWindowGtk::ContentBox() const {
  auto* slot = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window_), kContentSlotKey));
  if (slot) return GTK_BOX(slot);
  return GTK_BOX(g_object_get_data(G_OBJECT(window_), kContentBoxKey));
}

bool HostWindowGtk::IsVisible() const { return gtk_widget_get_visible(window_); }

void HostWindowGtk::Close() { gtk_widget_destroy(window_); }

void HostWindowGtk::Activate(const std::string& activation_token) {
  if (is_toast_) return;
  if (!activation_token.empty()) {
    gtk_window_set_startup_id(GTK_WINDOW(window_), activation_token.c_str());
  }
  gtk_widget_show(window_);
  // A window manager brings a window forward over the one the user works in
  // only with a time stamp later than the user's last action there. The
  // user has just acted (on a notification, say), so the X server's time now
  // is such a stamp; the time of our own last event would not be.
  GdkWindow* gdk = gtk_widget_get_window(window_);
  guint32 time = gdk && GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(GTK_WINDOW(window_), time);
}

void HostWindowGtk::SetToastSize(int width, int height) {
  if (!is_toast_) return;
  has_toast_size_ = width > 0 && height > 0;
  SetToastWindowSize(GTK_WINDOW(window_), width, height);
}

void HostWindowGtk::SetClosedCallback(std::function<void()> on_closed) {
  on_closed_ = std::move(on_closed);
}

void HostWindowGtk::Attach(GtkWidget* view) {
  // Inside the window system's frame layout the page has its own slot.
  auto* slot = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window_), kContentSlotKey));
  if (slot) {
    gtk_box_pack_start(GTK_BOX(slot), view, TRUE, TRUE, 0);
  } else {
    GtkWidget* box = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window_), kContentBoxKey));
    gtk_box_pack_end(GTK_BOX(box), view, TRUE, TRUE, 0);
  }
  view_ = view;
  // While the stand-in shows, the page waits hidden behind it.
  if (placeholder_) return;
  gtk_widget_show(view);
  // Keys typed into the window go to the page.
  if (!is_toast_) gtk_widget_grab_focus(view);
}

void HostWindowGtk::OnDestroy(GtkWidget* widget, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  auto* window = static_cast<HostWindowGtk*>(self);
  g_object_set_data(G_OBJECT(widget), kSelfKey, nullptr);
  if (window->on_destroy_) window->on_destroy_(window->GetHandle());
  if (window->on_closed_) window->on_closed_();
  delete window;
}

}  // namespace nimbral
