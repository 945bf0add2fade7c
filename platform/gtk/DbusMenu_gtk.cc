#include "platform/gtk/DbusMenu_gtk.h"

#include <gtk/gtk.h>

#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

const char kInterface[] = "com.canonical.dbusmenu";
const char kIntrospectionXml[] =
    "<node><interface name='com.canonical.dbusmenu'>"
    "<property name='Version' type='u' access='read'/>"
    "<property name='TextDirection' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='IconThemePath' type='as' access='read'/>"
    "<method name='GetLayout'><arg type='i' name='parentId' direction='in'/>"
    "<arg type='i' name='recursionDepth' direction='in'/>"
    "<arg type='as' name='propertyNames' direction='in'/>"
    "<arg type='u' name='revision' direction='out'/>"
    "<arg type='(ia{sv}av)' name='layout' direction='out'/></method>"
    "<method name='GetGroupProperties'><arg type='ai' name='ids' direction='in'/>"
    "<arg type='as' name='propertyNames' direction='in'/>"
    "<arg type='a(ia{sv})' name='properties' direction='out'/></method>"
    "<method name='GetProperty'><arg type='i' name='id' direction='in'/>"
    "<arg type='s' name='name' direction='in'/><arg type='v' name='value' direction='out'/>"
    "</method>"
    "<method name='Event'><arg type='i' name='id' direction='in'/>"
    "<arg type='s' name='eventId' direction='in'/><arg type='v' name='data' direction='in'/>"
    "<arg type='u' name='timestamp' direction='in'/></method>"
    "<method name='EventGroup'><arg type='a(isvu)' name='events' direction='in'/>"
    "<arg type='ai' name='idErrors' direction='out'/></method>"
    "<method name='AboutToShow'><arg type='i' name='id' direction='in'/>"
    "<arg type='b' name='needUpdate' direction='out'/></method>"
    "<method name='AboutToShowGroup'><arg type='ai' name='ids' direction='in'/>"
    "<arg type='ai' name='updatesNeeded' direction='out'/>"
    "<arg type='ai' name='idErrors' direction='out'/></method>"
    "<signal name='ItemsPropertiesUpdated'><arg type='a(ia{sv})' name='updatedProps'/>"
    "<arg type='a(ias)' name='removedProps'/></signal>"
    "<signal name='LayoutUpdated'><arg type='u' name='revision'/><arg type='i' name='parent'/>"
    "</signal>"
    "<signal name='ItemActivationRequested'><arg type='i' name='id'/>"
    "<arg type='u' name='timestamp'/></signal>"
    "</interface></node>";

bool Wanted(GVariant* names, const char* name) {
  if (!names || g_variant_n_children(names) == 0) return true;
  const gchar** list = g_variant_get_strv(names, nullptr);
  bool found = g_strv_contains(list, name);
  g_free(list);
  return found;
}

// The entry's properties; those at their default value are left out, as the
// protocol asks.
GVariant* PropertiesOf(const TrayMenuEntry& entry, GVariant* names) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  auto add = [&](const char* name, GVariant* value) {
    if (Wanted(names, name)) {
      g_variant_builder_add(&builder, "{sv}", name, value);
    } else {
      g_variant_unref(g_variant_ref_sink(value));
    }
  };
  if (entry.separator) {
    add("type", g_variant_new_string("separator"));
  } else if (entry.id != 0) {
    add("label", g_variant_new_string(entry.label.c_str()));
    if (!entry.enabled) add("enabled", g_variant_new_boolean(FALSE));
    if (!entry.toggle_type.empty()) {
      add("toggle-type", g_variant_new_string(entry.toggle_type.c_str()));
      add("toggle-state", g_variant_new_int32(entry.toggle_state));
    }
  }
  if (entry.has_submenu) add("children-display", g_variant_new_string("submenu"));
  return g_variant_builder_end(&builder);
}

}  // namespace

DbusMenuGtk::DbusMenuGtk(std::shared_ptr<Menu> menu, std::vector<TrayHostEntry> host_entries,
                         std::function<void(int32_t)> on_host_action)
    : menu_(std::move(menu)),
      host_entries_(std::move(host_entries)),
      on_host_action_(std::move(on_host_action)) {
  Rebuild();
}

DbusMenuGtk::~DbusMenuGtk() {
  StopObserving();
  if (idle_) g_source_remove(idle_);
  if (bus_) {
    if (registration_) g_dbus_connection_unregister_object(bus_, registration_);
    g_object_unref(bus_);
  }
}

bool DbusMenuGtk::Export(GDBusConnection* bus, const char* path) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospectionXml, nullptr);
  static const GDBusInterfaceVTable vtable = {
      &DbusMenuGtk::OnMethodCall, &DbusMenuGtk::OnGetProperty, nullptr, {}};
  GError* error = nullptr;
  registration_ = g_dbus_connection_register_object(bus, path, node->interfaces[0], &vtable, this,
                                                    nullptr, &error);
  g_dbus_node_info_unref(node);
  if (!registration_) {
    NIMBRAL_LOG(kLogError) << "DbusMenu: cannot export the tray menu: " << error->message;
    g_error_free(error);
    return false;
  }
  bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
  path_ = path;
  return true;
}

void DbusMenuGtk::OnMenuChanged(Menu&) {
  changed_ = true;
  // One new revision for a script's many edits.
  if (!idle_) idle_ = g_idle_add(&DbusMenuGtk::OnIdle, this);
}

gboolean DbusMenuGtk::OnIdle(gpointer self) {
  auto* menu = static_cast<DbusMenuGtk*>(self);
  menu->idle_ = 0;
  if (menu->changed_) menu->Rebuild();
  return G_SOURCE_REMOVE;
}

void DbusMenuGtk::Rebuild() {
  changed_ = false;
  root_ = layout_.Build(*menu_, host_entries_);
  ++revision_;
  ObserveMenus();
  if (bus_) {
    g_dbus_connection_emit_signal(bus_, nullptr, path_.c_str(), kInterface, "LayoutUpdated",
                                  g_variant_new("(ui)", revision_, 0), nullptr);
  }
}

// The menu and every submenu it holds now.
void DbusMenuGtk::ObserveMenus() {
  StopObserving();
  std::vector<std::shared_ptr<Menu>> pending = {menu_};
  while (!pending.empty()) {
    std::shared_ptr<Menu> menu = pending.back();
    pending.pop_back();
    menu->AddObserver(this);
    observed_.push_back(menu);
    for (const auto& item : menu->items()) {
      if (item->submenu()) pending.push_back(item->submenu());
    }
  }
}

void DbusMenuGtk::StopObserving() {
  for (const auto& menu : observed_) menu->RemoveObserver(this);
  observed_.clear();
}

GVariant* DbusMenuGtk::LayoutOf(const TrayMenuEntry& entry, int depth, GVariant* names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (depth != 0) {
    for (const TrayMenuEntry& child : entry.children) {
      g_variant_builder_add(&children, "v", LayoutOf(child, depth < 0 ? -1 : depth - 1, names));
    }
  }
  return g_variant_new("(i@a{sv}av)", entry.id, PropertiesOf(entry, names), &children);
}

bool DbusMenuGtk::HandleEvent(int32_t id, const char* event) {
  const TrayMenuEntry* entry = TrayMenuLayout::Find(root_, id);
  if (!entry) return false;
  if (std::strcmp(event, "clicked") != 0 || entry->separator || !entry->enabled) return true;
  NIMBRAL_TRACE(kTraceApp) << "DbusMenu: clicked " << id;
  int32_t action = layout_.HostActionFor(id);
  std::shared_ptr<MenuItem> item = layout_.ItemFor(id);
  // Run after the answer: the action may quit, or rebuild this very menu.
  auto* run = new std::function<void()>([host = on_host_action_, action, item]() {
    if (action != 0) {
      if (host) host(action);
    } else if (item && !item->submenu()) {
      PerformMenuItemAction(*item);
    }
  });
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      run, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

bool DbusMenuGtk::AboutToShow(int32_t id) {
  if (id == 0) {
    if (MenuDelegate* delegate = menu_->delegate()) delegate->MenuNeedsUpdate(*menu_);
  }
  if (!changed_) return false;
  if (idle_) {
    g_source_remove(idle_);
    idle_ = 0;
  }
  Rebuild();
  return true;
}

void DbusMenuGtk::OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self) {
  auto* menu = static_cast<DbusMenuGtk*>(self);
  if (g_strcmp0(method, "GetLayout") == 0) {
    gint32 parent = 0;
    gint32 depth = -1;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    const TrayMenuEntry* entry = TrayMenuLayout::Find(menu->root_, parent);
    if (entry) {
      g_dbus_method_invocation_return_value(
          invocation,
          g_variant_new("(u@(ia{sv}av))", menu->revision_, menu->LayoutOf(*entry, depth, names)));
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "No such menu item");
    }
    g_variant_unref(names);
  } else if (g_strcmp0(method, "GetGroupProperties") == 0) {
    GVariant* ids = nullptr;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &names);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ia{sv})"));
    gsize count = 0;
    const gint32* list =
        static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
    for (gsize i = 0; i < count; ++i) {
      if (const TrayMenuEntry* entry = TrayMenuLayout::Find(menu->root_, list[i])) {
        g_variant_builder_add(&builder, "(i@a{sv})", entry->id, PropertiesOf(*entry, names));
      }
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &builder));
    g_variant_unref(ids);
    g_variant_unref(names);
  } else if (g_strcmp0(method, "GetProperty") == 0) {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    const TrayMenuEntry* entry = TrayMenuLayout::Find(menu->root_, id);
    GVariant* value = nullptr;
    if (entry) {
      GVariant* all = PropertiesOf(*entry, nullptr);
      value = g_variant_lookup_value(all, name, nullptr);
      g_variant_unref(g_variant_ref_sink(all));
    }
    if (value) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
      g_variant_unref(value);
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "No such property");
    }
  } else if (g_strcmp0(method, "Event") == 0) {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    if (menu->HandleEvent(id, event)) {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "No such menu item");
    }
  } else if (g_strcmp0(method, "EventGroup") == 0) {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event = nullptr;
    while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      if (!menu->HandleEvent(id, event)) g_variant_builder_add(&errors, "i", id);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
  } else if (g_strcmp0(method, "AboutToShow") == 0) {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", menu->AboutToShow(id)));
  } else if (g_strcmp0(method, "AboutToShowGroup") == 0) {
    GVariant* ids = nullptr;
    g_variant_get(parameters, "(@ai)", &ids);
    GVariantBuilder updates;
    GVariantBuilder errors;
    g_variant_builder_init(&updates, G_VARIANT_TYPE("ai"));
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gsize count = 0;
    const gint32* list =
        static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
    for (gsize i = 0; i < count; ++i) {
      if (!TrayMenuLayout::Find(menu->root_, list[i])) {
        g_variant_builder_add(&errors, "i", list[i]);
      } else if (menu->AboutToShow(list[i])) {
        g_variant_builder_add(&updates, "i", list[i]);
      }
    }
    g_variant_unref(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &updates, &errors));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "No such method");
  }
}

GVariant* DbusMenuGtk::OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError** error, gpointer) {
  if (g_strcmp0(property, "Version") == 0) return g_variant_new_uint32(3);
  if (g_strcmp0(property, "TextDirection") == 0) {
    return g_variant_new_string(gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL ? "rtl"
                                                                                       : "ltr");
  }
  if (g_strcmp0(property, "Status") == 0) return g_variant_new_string("normal");
  if (g_strcmp0(property, "IconThemePath") == 0) return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
  return nullptr;
}

}  // namespace nimbral
