#include <gio/gio.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <memory>
#include <string>

#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "core/TrayMenuLayout.h"
#include "platform/DockTile.h"
#include "platform/gtk/DbusMenu_gtk.h"
#include "platform/gtk/MenuView_gtk.h"
#include "platform/gtk/StatusNotifierItem_gtk.h"
#include "platform/gtk/TrayIcon_gtk.h"

namespace nimbral {
namespace {

const char kLauncherEntryPath[] = "/com/canonical/unity/launcherentry/nimbral";
const char kLauncherEntryInterface[] = "com.canonical.Unity.LauncherEntry";
const char kLauncherEntryXml[] =
    "<node><interface name='com.canonical.Unity.LauncherEntry'>"
    "<signal name='Update'><arg type='s' name='app_uri'/><arg type='a{sv}' name='properties'/>"
    "</signal>"
    "<method name='Query'><arg type='s' name='app_uri' direction='out'/>"
    "<arg type='a{sv}' name='properties' direction='out'/></method>"
    "</interface></node>";

const char kMenuPath[] = "/MenuBar";
const char kFallbackIcon[] = "mail-message-new";
enum HostAction : int32_t { kShowAction = 1, kQuitAction = 2 };

// Runs the host's own tray entries.
void AppendHostItems(GtkMenuShell* shell, const std::string& app_name, const DockTileHooks* hooks) {
  GtkWidget* separator = gtk_separator_menu_item_new();
  std::string show_label = "Show " + app_name;
  GtkWidget* show = gtk_menu_item_new_with_label(show_label.c_str());
  GtkWidget* quit = gtk_menu_item_new_with_label("Quit");
  g_signal_connect(show, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                     auto* hooks = static_cast<const DockTileHooks*>(data);
                     if (hooks->on_show) hooks->on_show();
                   }),
                   const_cast<DockTileHooks*>(hooks));
  g_signal_connect(quit, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                     auto* hooks = static_cast<const DockTileHooks*>(data);
                     if (hooks->on_quit) hooks->on_quit();
                   }),
                   const_cast<DockTileHooks*>(hooks));
  for (GtkWidget* item : {separator, show, quit}) {
    gtk_menu_shell_append(shell, item);
    gtk_widget_show(item);
  }
}

// The tray item (our own StatusNotifierItem with its dbusmenu; a GtkStatusIcon
// for XEmbed trays while no StatusNotifierWatcher is on the bus) and the
// launcher badge on the session bus.
class DockTileGtk : public DockTile {
 public:
  ~DockTileGtk() override {
    item_.reset();
    dbus_menu_.reset();
    HideStatusIcon();
    if (bus_) {
      if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
      g_object_unref(bus_);
    }
    if (cancellable_) {
      g_cancellable_cancel(cancellable_);
      g_object_unref(cancellable_);
    }
    if (menu_) gtk_widget_destroy(menu_);
  }

  void Start(std::shared_ptr<Menu> dock_menu, const std::string& app_name,
             const std::string& desktop_id, const std::string& icon_theme_path,
             DockTileHooks hooks) override {
    if (menu_) return;
    app_name_ = app_name;
    desktop_id_ = desktop_id;
    icon_theme_path_ = icon_theme_path;
    app_uri_ = "application://" + desktop_id + ".desktop";
    hooks_ = std::move(hooks);
    dock_menu_ = std::move(dock_menu);
    painter_ = std::make_unique<TrayIconPainter>(desktop_id, kFallbackIcon);
    // The same menu as a GTK menu: for ContextMenu and the XEmbed icon.
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    MenuViewGtk::Attach(GTK_MENU_SHELL(menu_), dock_menu_, nullptr, [this](GtkMenuShell* shell) {
      AppendHostItems(shell, app_name_, &hooks_);
    });
    // The bus is reached asynchronously: start-up never waits for it.
    cancellable_ = g_cancellable_new();
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &DockTileGtk::OnBusReady, this);
  }

  void SetBadge(const std::string& text, int32_t count) override {
    std::string old_badge = Badge();
    std::string old_tip = TrayToolTipText(text_, count_);
    bool label_changed = text != text_;
    text_ = text;
    count_ = count;
    if (label_changed && item_) item_->LabelChanged();
    if (Badge() != old_badge) {
      if (item_) item_->IconChanged();
      UpdateStatusIcon();
    }
    if (TrayToolTipText(text_, count_) != old_tip) {
      if (item_) item_->ToolTipChanged();
      UpdateStatusIcon();
    }
    EmitUpdate();
  }

  void SetAttention(bool on) override {
    if (attention_ == on) return;
    attention_ = on;
    if (item_) item_->StatusChanged();
    EmitUpdate();
  }

 private:
  std::string Badge() const { return TrayBadgeLabel(text_, count_); }

  StatusNotifierState State() const {
    StatusNotifierState state;
    state.id = desktop_id_;
    state.title = app_name_;
    // While a badge shows, hosts must draw the pixmap that carries it.
    if (Badge().empty()) state.icon_name = painter_->icon_name();
    state.icon_theme_path = icon_theme_path_;
    state.tool_tip = TrayToolTipText(text_, count_);
    state.label = text_;
    state.needs_attention = attention_;
    state.window_id = MainWindowXid();
    return state;
  }

  GtkWindow* MainWindow() const {
    uintptr_t handle = hooks_.main_window ? hooks_.main_window() : 0;
    return handle ? GTK_WINDOW(reinterpret_cast<GtkWidget*>(handle)) : nullptr;
  }

  uint32_t MainWindowXid() const {
#ifdef GDK_WINDOWING_X11
    GtkWindow* window = MainWindow();
    GdkWindow* gdk_window = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
      return static_cast<uint32_t>(gdk_x11_window_get_xid(gdk_window));
    }
#endif
    return 0;
  }

  // Brings the main window forward with a fresh time stamp from the X
  // server, so that focus-stealing prevention lets it come to the front.
  void PresentMainWindow() {
    if (hooks_.on_show) hooks_.on_show();
    GtkWindow* window = MainWindow();
    if (!window) return;
    guint32 timestamp = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
      timestamp = gdk_x11_get_server_time(gdk_window);
    }
#endif
    gtk_window_present_with_time(window, timestamp);
  }

  // Pops the GTK menu up at (x, y) on the screen: where the tray host asks.
  void PopupMenuAt(int x, int y) {
    menu_x_ = x;
    menu_y_ = y;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_menu_popup(
        GTK_MENU(menu_), nullptr, nullptr,
        +[](GtkMenu*, gint* px, gint* py, gboolean* push_in, gpointer self) {
          auto* tile = static_cast<DockTileGtk*>(self);
          *px = tile->menu_x_;
          *py = tile->menu_y_;
          *push_in = TRUE;
        },
        this, 0, gtk_get_current_event_time());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

  void OnHostAction(int32_t action) {
    if (action == kShowAction) {
      PresentMainWindow();
    } else if (action == kQuitAction && hooks_.on_quit) {
      hooks_.on_quit();
    }
  }

  static void OnBusReady(GObject*, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
      // Cancelled at shutdown (the tile is gone) or no session bus at all.
      if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        NIMBRAL_TRACE(kTraceApp) << "DockTile: no session bus for the tray: " << error->message;
        static_cast<DockTileGtk*>(self)->ShowStatusIcon();
      }
      g_clear_error(&error);
      return;
    }
    static_cast<DockTileGtk*>(self)->Register(bus);
  }

  void Register(GDBusConnection* bus) {
    bus_ = bus;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kLauncherEntryXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&DockTileGtk::OnMethodCall, nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(bus_, kLauncherEntryPath, node->interfaces[0],
                                                      &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    EmitUpdate();

    dbus_menu_ = std::make_unique<DbusMenuGtk>(
        dock_menu_,
        std::vector<TrayHostEntry>{{kShowAction, "Show " + app_name_}, {kQuitAction, "Quit"}},
        [this](int32_t action) { OnHostAction(action); });
    dbus_menu_->Export(bus_, kMenuPath);
    StatusNotifierItemGtk::Callbacks callbacks;
    callbacks.state = [this]() { return State(); };
    callbacks.pixmaps = [this]() { return painter_->Pixmaps(Badge()); };
    callbacks.activate = [this](uint32_t) { PresentMainWindow(); };
    callbacks.context_menu = [this](int x, int y) { PopupMenuAt(x, y); };
    callbacks.on_watcher = [this](bool present) {
      if (present) {
        HideStatusIcon();
      } else {
        ShowStatusIcon();
      }
    };
    item_ = std::make_unique<StatusNotifierItemGtk>(bus_, kMenuPath, std::move(callbacks));
  }

  // The XEmbed tray icon, for panels without a StatusNotifierWatcher.
  void ShowStatusIcon() {
    if (status_icon_) return;
    NIMBRAL_TRACE(kTraceApp) << "DockTile: no StatusNotifierWatcher, using an XEmbed tray icon";
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    status_icon_ = gtk_status_icon_new();
    gtk_status_icon_set_title(status_icon_, app_name_.c_str());
    gtk_status_icon_set_name(status_icon_, desktop_id_.c_str());
    g_signal_connect(status_icon_, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer self) {
                       static_cast<DockTileGtk*>(self)->PresentMainWindow();
                     }),
                     this);
    g_signal_connect(status_icon_, "popup-menu",
                     G_CALLBACK(+[](GtkStatusIcon* icon, guint button, guint time, gpointer self) {
                       auto* tile = static_cast<DockTileGtk*>(self);
                       gtk_menu_popup(GTK_MENU(tile->menu_), nullptr, nullptr,
                                      gtk_status_icon_position_menu, icon, button, time);
                     }),
                     this);
    g_signal_connect(status_icon_, "size-changed",
                     G_CALLBACK(+[](GtkStatusIcon*, gint, gpointer self) -> gboolean {
                       static_cast<DockTileGtk*>(self)->UpdateStatusIcon();
                       return TRUE;
                     }),
                     this);
    G_GNUC_END_IGNORE_DEPRECATIONS
    UpdateStatusIcon();
  }

  void HideStatusIcon() {
    if (!status_icon_) return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_status_icon_set_visible(status_icon_, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_unref(status_icon_);
    status_icon_ = nullptr;
  }

  void UpdateStatusIcon() {
    if (!status_icon_) return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    int size = gtk_status_icon_get_size(status_icon_);
    GdkPixbuf* pixbuf = painter_->Paint(size > 0 ? size : 24, Badge());
    gtk_status_icon_set_from_pixbuf(status_icon_, pixbuf);
    g_object_unref(pixbuf);
    std::string tip = app_name_;
    std::string unread = TrayToolTipText(text_, count_);
    if (!unread.empty()) tip += "\n" + unread;
    gtk_status_icon_set_tooltip_text(status_icon_, tip.c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

  GVariant* Properties() const {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "count", g_variant_new_int64(count_));
    g_variant_builder_add(&builder, "{sv}", "count-visible",
                          g_variant_new_boolean(!text_.empty() && count_ != 0));
    g_variant_builder_add(&builder, "{sv}", "urgent", g_variant_new_boolean(attention_));
    return g_variant_builder_end(&builder);
  }

  void EmitUpdate() {
    if (!bus_) return;
    g_dbus_connection_emit_signal(
        bus_, nullptr, kLauncherEntryPath, kLauncherEntryInterface, "Update",
        g_variant_new("(s@a{sv})", app_uri_.c_str(), Properties()), nullptr);
  }

  static void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                           const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                           gpointer self) {
    auto* tile = static_cast<DockTileGtk*>(self);
    if (g_strcmp0(method, "Query") != 0) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                            "No such method");
      return;
    }
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(s@a{sv})", tile->app_uri_.c_str(), tile->Properties()));
  }

  std::shared_ptr<Menu> dock_menu_;
  GtkWidget* menu_ = nullptr;
  std::unique_ptr<TrayIconPainter> painter_;
  std::unique_ptr<DbusMenuGtk> dbus_menu_;
  std::unique_ptr<StatusNotifierItemGtk> item_;
  GtkStatusIcon* status_icon_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  guint registration_ = 0;
  std::string app_name_;
  std::string desktop_id_;
  std::string icon_theme_path_;
  std::string app_uri_;
  std::string text_;
  int32_t count_ = 0;
  bool attention_ = false;
  int menu_x_ = 0;
  int menu_y_ = 0;
  DockTileHooks hooks_;
};

}  // namespace

std::unique_ptr<DockTile> CreateDockTile() { return std::make_unique<DockTileGtk>(); }

}  // namespace nimbral
