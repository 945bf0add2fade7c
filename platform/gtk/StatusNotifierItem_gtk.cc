#include "platform/gtk/StatusNotifierItem_gtk.h"

#include <unistd.h>

#include "core/Log.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

const char kItemPath[] = "/StatusNotifierItem";
const char kItemInterface[] = "org.kde.StatusNotifierItem";
const char kWatcherName[] = "org.kde.StatusNotifierWatcher";
const char kWatcherPath[] = "/StatusNotifierWatcher";
const char kIntrospectionXml[] =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='WindowId' type='i' access='read'/>"
    "<property name='IconThemePath' type='s' access='read'/>"
    "<property name='Menu' type='o' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconPixmap' type='a(iiay)' access='read'/>"
    "<property name='OverlayIconName' type='s' access='read'/>"
    "<property name='OverlayIconPixmap' type='a(iiay)' access='read'/>"
    "<property name='AttentionIconName' type='s' access='read'/>"
    "<property name='AttentionIconPixmap' type='a(iiay)' access='read'/>"
    "<property name='AttentionMovieName' type='s' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='XAyatanaLabel' type='s' access='read'/>"
    "<property name='XAyatanaLabelGuide' type='s' access='read'/>"
    "<method name='ContextMenu'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='Activate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg name='x' type='i' direction='in'/>"
    "<arg name='y' type='i' direction='in'/></method>"
    "<method name='Scroll'><arg name='delta' type='i' direction='in'/>"
    "<arg name='orientation' type='s' direction='in'/></method>"
    "<signal name='NewTitle'/>"
    "<signal name='NewIcon'/>"
    "<signal name='NewAttentionIcon'/>"
    "<signal name='NewOverlayIcon'/>"
    "<signal name='NewToolTip'/>"
    "<signal name='NewStatus'><arg name='status' type='s'/></signal>"
    "<signal name='XAyatanaNewLabel'><arg name='label' type='s'/>"
    "<arg name='guide' type='s'/></signal>"
    "</interface></node>";

GVariant* NoPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

StatusNotifierItemGtk::StatusNotifierItemGtk(GDBusConnection* bus, std::string menu_path,
                                             Callbacks callbacks)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      menu_path_(std::move(menu_path)),
      callbacks_(std::move(callbacks)),
      cancellable_(g_cancellable_new()) {
  static int count = 0;
  bus_name_ =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++count);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospectionXml, nullptr);
  static const GDBusInterfaceVTable vtable = {
      &StatusNotifierItemGtk::OnMethodCall, &StatusNotifierItemGtk::OnGetProperty, nullptr, {}};
  GError* error = nullptr;
  registration_ = g_dbus_connection_register_object(bus_, kItemPath, node->interfaces[0], &vtable,
                                                    this, nullptr, &error);
  g_dbus_node_info_unref(node);
  if (!registration_) {
    NIMBRAL_LOG(kLogError) << "StatusNotifierItem: cannot export the tray item: " << error->message;
    g_error_free(error);
  }
  name_owner_ =
      g_bus_own_name_on_connection(bus_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                   &StatusNotifierItemGtk::OnNameAcquired, nullptr, this, nullptr);
  watcher_watch_ = g_bus_watch_name_on_connection(
      bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &StatusNotifierItemGtk::OnWatcherAppeared,
      &StatusNotifierItemGtk::OnWatcherVanished, this, nullptr);
}

StatusNotifierItemGtk::~StatusNotifierItemGtk() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (watcher_watch_) g_bus_unwatch_name(watcher_watch_);
  if (name_owner_) g_bus_unown_name(name_owner_);
  if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
  g_object_unref(bus_);
}

void StatusNotifierItemGtk::IconChanged() {
  Emit("NewIcon", nullptr);
  Emit("NewAttentionIcon", nullptr);
}

void StatusNotifierItemGtk::ToolTipChanged() { Emit("NewToolTip", nullptr); }

void StatusNotifierItemGtk::StatusChanged() {
  bool attention = callbacks_.state().needs_attention;
  Emit("NewStatus", g_variant_new("(s)", attention ? "NeedsAttention" : "Active"));
}

void StatusNotifierItemGtk::LabelChanged() {
  std::string label = callbacks_.state().label;
  Emit("XAyatanaNewLabel", g_variant_new("(ss)", label.c_str(), ""));
}

void StatusNotifierItemGtk::Emit(const char* signal, GVariant* parameters) {
  if (!registration_) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return;
  }
  g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, signal, parameters,
                                nullptr);
}

void StatusNotifierItemGtk::OnNameAcquired(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItemGtk*>(self);
  item->name_acquired_ = true;
  if (item->watcher_present_) item->RegisterWithWatcher();
}

void StatusNotifierItemGtk::OnWatcherAppeared(GDBusConnection*, const gchar*, const gchar*,
                                              gpointer self) {
  auto* item = static_cast<StatusNotifierItemGtk*>(self);
  item->watcher_present_ = true;
  if (item->name_acquired_) item->RegisterWithWatcher();
  if (item->callbacks_.on_watcher) item->callbacks_.on_watcher(true);
}

void StatusNotifierItemGtk::OnWatcherVanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* item = static_cast<StatusNotifierItemGtk*>(self);
  item->watcher_present_ = false;
  if (item->callbacks_.on_watcher) item->callbacks_.on_watcher(false);
}

void StatusNotifierItemGtk::RegisterWithWatcher() {
  if (!registration_) return;
  g_dbus_connection_call(
      bus_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
      +[](GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply) {
          g_variant_unref(reply);
          NIMBRAL_TRACE(kTraceApp) << "StatusNotifierItem: registered with the tray";
        } else {
          if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            NIMBRAL_LOG(kLogError)
                << "StatusNotifierItem: the tray refused the item: " << error->message;
          }
          g_error_free(error);
        }
      },
      nullptr);
}

GVariant* StatusNotifierItemGtk::ToolTip() const {
  StatusNotifierState state = callbacks_.state();
  return g_variant_new("(s@a(iiay)ss)", state.icon_name.c_str(), NoPixmaps(), state.title.c_str(),
                       state.tool_tip.c_str());
}

void StatusNotifierItemGtk::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar* method, GVariant* parameters,
                                         GDBusMethodInvocation* invocation, gpointer self) {
  auto* item = static_cast<StatusNotifierItemGtk*>(self);
  gint32 x = 0;
  gint32 y = 0;
  if (g_strcmp0(method, "Activate") == 0 || g_strcmp0(method, "SecondaryActivate") == 0) {
    // Both present the window: a messenger comes forward, it never hides.
    NIMBRAL_TRACE(kTraceApp) << "StatusNotifierItem::" << method;
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (item->callbacks_.activate) item->callbacks_.activate(0);
  } else if (g_strcmp0(method, "ContextMenu") == 0) {
    g_variant_get(parameters, "(ii)", &x, &y);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (item->callbacks_.context_menu) item->callbacks_.context_menu(x, y);
  } else if (g_strcmp0(method, "Scroll") == 0) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "No such method");
  }
}

GVariant* StatusNotifierItemGtk::OnGetProperty(GDBusConnection*, const gchar*, const gchar*,
                                               const gchar*, const gchar* property, GError** error,
                                               gpointer self) {
  auto* item = static_cast<StatusNotifierItemGtk*>(self);
  StatusNotifierState state = item->callbacks_.state();
  std::string name = property;
  if (name == "Category") return g_variant_new_string("Communications");
  if (name == "Id") return g_variant_new_string(state.id.c_str());
  if (name == "Title") return g_variant_new_string(state.title.c_str());
  if (name == "Status") {
    return g_variant_new_string(state.needs_attention ? "NeedsAttention" : "Active");
  }
  if (name == "WindowId") return g_variant_new_int32(static_cast<gint32>(state.window_id));
  if (name == "IconThemePath") return g_variant_new_string(state.icon_theme_path.c_str());
  if (name == "Menu") return g_variant_new_object_path(item->menu_path_.c_str());
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "IconName" || name == "AttentionIconName") {
    return g_variant_new_string(state.icon_name.c_str());
  }
  if (name == "IconPixmap" || name == "AttentionIconPixmap") {
    return item->callbacks_.pixmaps ? item->callbacks_.pixmaps() : NoPixmaps();
  }
  if (name == "OverlayIconName" || name == "AttentionMovieName") return g_variant_new_string("");
  if (name == "OverlayIconPixmap") return NoPixmaps();
  if (name == "ToolTip") return item->ToolTip();
  if (name == "XAyatanaLabel") return g_variant_new_string(state.label.c_str());
  if (name == "XAyatanaLabelGuide") return g_variant_new_string("");
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
  return nullptr;
}

}  // namespace nimbral
