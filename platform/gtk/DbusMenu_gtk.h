#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/Menu.h"
#include "core/TrayMenuLayout.h"

namespace nimbral {

// Exports a model menu and the host's own entries after it as
// com.canonical.dbusmenu at one object path, for tray hosts that draw the
// menu themselves. Follows the model: every change of the menu or of one of
// its submenus is announced as a new layout revision (in an idle). A
// "clicked" event runs the item's action, or hands a host entry's action to
// `on_host_action`, after the method call has been answered.
class DbusMenuGtk : public MenuObserver {
 public:
  DbusMenuGtk(std::shared_ptr<Menu> menu, std::vector<TrayHostEntry> host_entries,
              std::function<void(int32_t action)> on_host_action);
  ~DbusMenuGtk() override;
  DbusMenuGtk(const DbusMenuGtk&) = delete;
  DbusMenuGtk& operator=(const DbusMenuGtk&) = delete;

  // Exports the menu on `bus` at `path`; false (with a log line) when the
  // path is taken.
  bool Export(GDBusConnection* bus, const char* path);

  void OnMenuChanged(Menu& menu) override;

 private:
  static void OnMethodCall(GDBusConnection*, const gchar* sender, const gchar* path,
                           const gchar* interface, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* OnGetProperty(GDBusConnection*, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* property, GError** error,
                                 gpointer self);
  static gboolean OnIdle(gpointer self);

  void Rebuild();
  void ObserveMenus();
  void StopObserving();
  GVariant* LayoutOf(const TrayMenuEntry& entry, int depth, GVariant* names) const;
  // Handles one event; true when the id is known.
  bool HandleEvent(int32_t id, const char* event);
  bool AboutToShow(int32_t id);

  std::shared_ptr<Menu> menu_;
  std::vector<TrayHostEntry> host_entries_;
  std::function<void(int32_t)> on_host_action_;
  TrayMenuLayout layout_;
  TrayMenuEntry root_;
  uint32_t revision_ = 1;
  std::vector<std::shared_ptr<Menu>> observed_;
  GDBusConnection* bus_ = nullptr;
  std::string path_;
  guint registration_ = 0;
  guint idle_ = 0;
  bool changed_ = false;
};

}  // namespace nimbral
