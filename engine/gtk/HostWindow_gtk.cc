#include "engine/gtk/HostWindow_gtk.h"

#include "engine/Tasks.h"

namespace nimbral {
namespace {

const char kSelfKey[] = "nimbral-host-window";
// Set by the window system's frame layout: the box the page goes into.
const char kContentSlotKey[] = "nimbral-content-slot";

}  // namespace

HostWindowGtk::HostWindowGtk(const HostWindowOptions& options,
                             std::function<void(WindowHandle)> on_destroy)
    : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), on_destroy_(std::move(on_destroy)) {
  gtk_window_set_default_size(GTK_WINDOW(window_), options.width, options.height);
  gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
  g_object_set_data(G_OBJECT(window_), kSelfKey, this);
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
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

bool HostWindowGtk::IsVisible() const { return gtk_widget_get_visible(window_); }

void HostWindowGtk::Close() { gtk_widget_destroy(window_); }

void HostWindowGtk::SetClosedCallback(std::function<void()> on_closed) {
  on_closed_ = std::move(on_closed);
}

void HostWindowGtk::Attach(GtkWidget* view) {
  auto* slot = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window_), kContentSlotKey));
  if (slot) {
    gtk_box_pack_start(GTK_BOX(slot), view, TRUE, TRUE, 0);
  } else {
    gtk_container_add(GTK_CONTAINER(window_), view);
  }
  gtk_widget_show(view);
  // Keys typed into the window go to the page.
  gtk_widget_grab_focus(view);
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
