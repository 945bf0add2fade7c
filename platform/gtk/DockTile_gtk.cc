#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string>

#include "core/NimbralSwitches.h"
#include "platform/DockTile.h"
#include "platform/gtk/MenuView_gtk.h"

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

const char kFallbackIcon[] = "mail-message-new";
const char kAttentionIcon[] = "mail-unread";

// The tray item (libayatana-appindicator, a StatusNotifierItem with a
// dbusmenu) and the launcher badge on the session bus.
class DockTileGtk : public DockTile {
 public:
  ~DockTileGtk() override {
    if (bus_) {
      if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
      g_object_unref(bus_);
    }
    if (cancellable_) {
      g_cancellable_cancel(cancellable_);
      g_object_unref(cancellable_);
    }
    if (indicator_) g_object_unref(indicator_);
  }

  void Start(std::shared_ptr<Menu> dock_menu, const std::string& app_name,
             const std::string& desktop_id, std::function<void()> on_show,
             std::function<void()> on_quit) override {
    if (indicator_) return;
    app_name_ = app_name;
    app_uri_ = "application://" + desktop_id + ".desktop";
    on_show_ = std::move(on_show);
    on_quit_ = std::move(on_quit);
    StartIndicator(std::move(dock_menu), desktop_id);
    // The bus is reached asynchronously: start-up never waits for it.
    cancellable_ = g_cancellable_new();
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &DockTileGtk::OnBusReady, this);
  }

  void SetBadge(const std::string& text, int32_t count) override {
    text_ = text;
    count_ = count;
    if (indicator_) app_indicator_set_label(indicator_, text_.c_str(), "");
    EmitUpdate();
  }

  void SetAttention(bool on) override {
    attention_ = on;
    if (!indicator_) return;
    app_indicator_set_status(indicator_,
                             on ? APP_INDICATOR_STATUS_ATTENTION : APP_INDICATOR_STATUS_ACTIVE);
    EmitUpdate();
  }

 private:
  void StartIndicator(std::shared_ptr<Menu> dock_menu, const std::string& desktop_id) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    const char* icon = theme && gtk_icon_theme_has_icon(theme, desktop_id.c_str())
                           ? desktop_id.c_str()
                           : kFallbackIcon;
    indicator_ = app_indicator_new(desktop_id.c_str(), icon, APP_INDICATOR_CATEGORY_COMMUNICATIONS);
    app_indicator_set_title(indicator_, app_name_.c_str());
    app_indicator_set_attention_icon_full(indicator_, kAttentionIcon, app_name_.c_str());
    GtkWidget* menu = gtk_menu_new();
    MenuViewGtk::Attach(GTK_MENU_SHELL(menu), std::move(dock_menu), nullptr,
                        [this](GtkMenuShell* shell) { AppendHostItems(shell); });
    app_indicator_set_menu(indicator_, GTK_MENU(menu));
    app_indicator_set_label(indicator_, text_.c_str(), "");
    app_indicator_set_status(
        indicator_, attention_ ? APP_INDICATOR_STATUS_ATTENTION : APP_INDICATOR_STATUS_ACTIVE);
  }

  // The host's own items after the dock menu: not part of the model, so
  // page script never sees them.
  void AppendHostItems(GtkMenuShell* shell) {
    GtkWidget* separator = gtk_separator_menu_item_new();
    std::string show_label = "Show " + app_name_;
    GtkWidget* show = gtk_menu_item_new_with_label(show_label.c_str());
    GtkWidget* quit = gtk_menu_item_new_with_label("Quit");
    g_signal_connect(show, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer self) {
                       auto* tile = static_cast<DockTileGtk*>(self);
                       if (tile->on_show_) tile->on_show_();
                     }),
                     this);
    g_signal_connect(quit, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer self) {
                       auto* tile = static_cast<DockTileGtk*>(self);
                       if (tile->on_quit_) tile->on_quit_();
                     }),
                     this);
    for (GtkWidget* item : {separator, show, quit}) {
      gtk_menu_shell_append(shell, item);
      gtk_widget_show(item);
    }
  }

  static void OnBusReady(GObject*, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
      // Cancelled at shutdown (the tile is gone) or no session bus at all.
      if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        NIMBRAL_TRACE(kTraceApp) << "DockTile: no session bus for the launcher badge: "
                                 << error->message;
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

  AppIndicator* indicator_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  guint registration_ = 0;
  std::string app_name_;
  std::string app_uri_;
  std::string text_;
  int32_t count_ = 0;
  bool attention_ = false;
  std::function<void()> on_show_;
  std::function<void()> on_quit_;
};

}  // namespace

std::unique_ptr<DockTile> CreateDockTile() { return std::make_unique<DockTileGtk>(); }

}  // namespace nimbral
