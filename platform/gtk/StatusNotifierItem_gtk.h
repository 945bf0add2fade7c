#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>

namespace nimbral {

// What the tray item shows; the item reads it whenever a host asks.
struct StatusNotifierState {
  std::string id;
  std::string title;
  std::string icon_name;
  std::string icon_theme_path;
  std::string tool_tip;  // the description under the title
  std::string label;     // drawn beside the icon by Ayatana hosts (the badge text)
  bool needs_attention = false;
  uint32_t window_id = 0;
};

// The tray item as org.kde.StatusNotifierItem on the session bus, with the
// menu exported elsewhere at `menu_path`. It owns a name of its own
// (org.kde.StatusNotifierItem-PID-N) and registers with the
// StatusNotifierWatcher whenever one appears; `on_watcher` tells whether a
// watcher is there, so the owner can show an older kind of tray icon
// meanwhile.
class StatusNotifierItemGtk {
 public:
  struct Callbacks {
    std::function<StatusNotifierState()> state;
    std::function<GVariant*()> pixmaps;  // a floating a(iiay)
    std::function<void(uint32_t timestamp)> activate;
    std::function<void(int x, int y)> context_menu;
    std::function<void(bool present)> on_watcher;
  };

  StatusNotifierItemGtk(GDBusConnection* bus, std::string menu_path, Callbacks callbacks);
  ~StatusNotifierItemGtk();
  StatusNotifierItemGtk(const StatusNotifierItemGtk&) = delete;
  StatusNotifierItemGtk& operator=(const StatusNotifierItemGtk&) = delete;

  // Tells the hosts that the icon, the tool tip or the status changed.
  void IconChanged();
  void ToolTipChanged();
  void StatusChanged();
  void LabelChanged();

 private:
  static void OnMethodCall(GDBusConnection*, const gchar* sender, const gchar* path,
                           const gchar* interface, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* OnGetProperty(GDBusConnection*, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* property, GError** error,
                                 gpointer self);
  static void OnNameAcquired(GDBusConnection*, const gchar* name, gpointer self);
  static void OnWatcherAppeared(GDBusConnection*, const gchar* name, const gchar* owner,
                                gpointer self);
  static void OnWatcherVanished(GDBusConnection*, const gchar* name, gpointer self);

  void Emit(const char* signal, GVariant* parameters);
  void RegisterWithWatcher();
  GVariant* ToolTip() const;

  GDBusConnection* bus_;
  std::string menu_path_;
  Callbacks callbacks_;
  std::string bus_name_;
  guint registration_ = 0;
  guint name_owner_ = 0;
  guint watcher_watch_ = 0;
  bool name_acquired_ = false;
  bool watcher_present_ = false;
  GCancellable* cancellable_;
};

}  // namespace nimbral
