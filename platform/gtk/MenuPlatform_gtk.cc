#include <gtk/gtk.h>

#include "platform/MenuPlatform.h"
#include "platform/gtk/MenuView_gtk.h"

namespace nimbral {
namespace {

// The frame window's content box, which holds its bars above the web view.
const char kContentBoxKey[] = "nimbral-window-box";
// The event that asked for a pop-up, when it reached us after GTK dispatched
// it (a web view's context menu).
const char kTriggerEventKey[] = "nimbral-popup-trigger";

// The first descendant of `widget` that is a web view.
GtkWidget* FindWebView(GtkWidget* widget) {
  static GType web_view_type = g_type_from_name("WebKitWebView");
  if (web_view_type && G_TYPE_CHECK_INSTANCE_TYPE(widget, web_view_type)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child && !found; child = child->next) {
    found = FindWebView(GTK_WIDGET(child->data));
  }
  g_list_free(children);
  return found;
}

struct PopupState {
  std::shared_ptr<Menu> menu;
};

void OnPopupDeactivate(GtkMenuShell* shell, gpointer data) {
  auto* state = static_cast<PopupState*>(data);
  if (MenuDelegate* delegate = state->menu->delegate()) delegate->MenuDidClose(*state->menu);
  // The chosen item is activated after this signal: the menu goes later.
  g_object_ref(shell);
  g_idle_add(
      [](gpointer shell) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(shell));
        g_object_unref(shell);
        return G_SOURCE_REMOVE;
      },
      shell);
}

void DeletePopupState(gpointer data, GClosure*) { delete static_cast<PopupState*>(data); }

class MenuPlatformGtk : public MenuPlatform {
 public:
  void AttachMenuBar(uintptr_t window, std::shared_ptr<Menu> menu,
                     std::function<void()> on_activated) override {
    GtkWidget* toplevel = reinterpret_cast<GtkWidget*>(window);
    if (!GTK_IS_WINDOW(toplevel)) return;
    GtkWidget* box = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(toplevel), kContentBoxKey));
    if (!box) return;
    GtkAccelGroup* accel_group = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(toplevel), accel_group);
    GtkWidget* bar = gtk_menu_bar_new();
    MenuViewGtk::Attach(GTK_MENU_SHELL(bar), std::move(menu), accel_group);
    g_object_unref(accel_group);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(box), bar, 0);
    gtk_widget_show(bar);
    if (on_activated) {
      auto* callback = new std::function<void()>(std::move(on_activated));
      g_signal_connect_data(
          toplevel, "notify::is-active",
          G_CALLBACK(+[](GObject* window, GParamSpec*, gpointer data) {
            if (gtk_window_is_active(GTK_WINDOW(window)))
              (*static_cast<std::function<void()>*>(data))();
          }),
          callback,
          [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
          static_cast<GConnectFlags>(0));
    }
  }

  bool ShowPopup(uintptr_t window, std::shared_ptr<Menu> menu, int x, int y) override {
    GtkWidget* toplevel = reinterpret_cast<GtkWidget*>(window);
    if (!GTK_IS_WINDOW(toplevel) || !gtk_widget_get_realized(toplevel)) return false;
    GtkWidget* view = FindWebView(toplevel);
    GtkWidget* anchor = view ? view : toplevel;

    GtkWidget* popup = gtk_menu_new();
    gtk_menu_attach_to_widget(GTK_MENU(popup), anchor, nullptr);
    MenuViewGtk::Attach(GTK_MENU_SHELL(popup), menu, nullptr);
    auto* state = new PopupState{menu};
    g_signal_connect_data(popup, "deactivate", G_CALLBACK(&OnPopupDeactivate), state,
                          &DeletePopupState, static_cast<GConnectFlags>(0));
    if (MenuDelegate* delegate = menu->delegate()) delegate->MenuWillOpen(*menu);

    // A mouse press opens it at the pointer; anything else at (x, y).
    GdkEvent* trigger =
        static_cast<GdkEvent*>(g_object_get_data(G_OBJECT(toplevel), kTriggerEventKey));
    GdkEvent* event = trigger ? gdk_event_copy(trigger) : gtk_get_current_event();
    bool by_mouse = event && event->type == GDK_BUTTON_PRESS;
    if (by_mouse) {
      gtk_menu_popup_at_pointer(GTK_MENU(popup), event);
    } else {
      int wx = x;
      int wy = y;
      gtk_widget_translate_coordinates(anchor, toplevel, x, y, &wx, &wy);
      GdkRectangle rect = {wx, wy, 1, 1};
      gtk_menu_popup_at_rect(GTK_MENU(popup), gtk_widget_get_window(toplevel), &rect,
                             GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, event);
    }
    if (event) gdk_event_free(event);
    if (!gtk_widget_get_visible(popup)) {
      // Nothing was shown (no pointer grab): closed at once.
      OnPopupDeactivate(GTK_MENU_SHELL(popup), state);
      return false;
    }
    return true;
  }

  bool IsModalDialogShown() const override {
    bool shown = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
      GtkWidget* window = GTK_WIDGET(w->data);
      if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(window) &&
          gtk_window_get_modal(GTK_WINDOW(window))) {
        shown = true;
      }
    }
    g_list_free(windows);
    return shown;
  }

  void ShowAboutDialog(const AboutInfo& about) override {
    GtkWidget* parent = about.parent ? reinterpret_cast<GtkWidget*>(about.parent) : nullptr;
    if (about_dialog_) {
      gtk_window_present(GTK_WINDOW(about_dialog_));
      return;
    }
    GtkWidget* dialog = gtk_about_dialog_new();
    GtkAboutDialog* box = GTK_ABOUT_DIALOG(dialog);
    gtk_about_dialog_set_program_name(box, about.name.c_str());
    gtk_about_dialog_set_version(box, about.version.c_str());
    gtk_about_dialog_set_comments(box, about.description.c_str());
    gtk_about_dialog_set_website(box, about.website.c_str());
    gtk_about_dialog_set_license(box, about.license.c_str());
    gtk_about_dialog_set_wrap_license(box, TRUE);
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (theme && gtk_icon_theme_has_icon(theme, about.icon_name.c_str())) {
      gtk_about_dialog_set_logo_icon_name(box, about.icon_name.c_str());
    } else {
      // No broken-image logo: the dialog shows none rather than a missing one.
      gtk_about_dialog_set_logo(box, nullptr);
    }
    if (parent && GTK_IS_WINDOW(parent)) {
      gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent));
      gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    about_dialog_ = dialog;
    g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&about_dialog_));
    gtk_window_present(GTK_WINDOW(dialog));
  }

  void SetClipboardText(const std::string& text) override {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
    gtk_clipboard_store(clipboard);
  }

 private:
  GtkWidget* about_dialog_ = nullptr;  // the one shown, cleared when it goes
};

}  // namespace

std::unique_ptr<MenuPlatform> CreateMenuPlatform() { return std::make_unique<MenuPlatformGtk>(); }

}  // namespace nimbral
