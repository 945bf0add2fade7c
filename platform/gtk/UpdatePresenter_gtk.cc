#include <gtk/gtk.h>

#include <map>

#include "core/Log.h"
#include "platform/UpdatePresenter.h"
#include "platform/gtk/SessionBus_gtk.h"

namespace nimbral {
namespace {

const char kNotificationsName[] = "org.freedesktop.Notifications";
const char kNotificationsPath[] = "/org/freedesktop/Notifications";
const char kDownloadAction[] = "download";

// Desktop notifications over org.freedesktop.Notifications, dialogs as GTK
// message dialogs that do not block the main loop.
class UpdatePresenterGtk : public UpdatePresenter {
 public:
  ~UpdatePresenterGtk() override {
    if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    if (bus_) g_object_unref(bus_);
  }

  void NotifyNewVersion(const std::string& app_name, const std::string& version,
                        std::function<void()> download) override {
    GDBusConnection* bus = Bus();
    if (!bus) return;
    std::string summary = "A new version of " + app_name + " is available";
    std::string body = NewVersionNotificationBody(version);
    const gchar* actions[] = {kDownloadAction, "Download", nullptr};
    auto* pending = new std::function<void()>(std::move(download));
    g_dbus_connection_call(
        bus, kNotificationsName, kNotificationsPath, kNotificationsName, "Notify",
        g_variant_new("(susss^as@a{sv}i)", app_name.c_str(), 0u, "software-update-available",
                      summary.c_str(), body.c_str(), actions,
                      g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &OnNotified,
        new std::pair<UpdatePresenterGtk*, std::function<void()>*>(this, pending));
  }

  void ShowUpToDate(const std::string& app_name, const std::string& current_version) override {
    ShowDialog(GTK_MESSAGE_INFO, app_name + " is up to date.",
               "Version " + current_version + " is the newest version available.", nullptr);
  }

  void ShowNewVersion(const std::string& app_name, const std::string& version,
                      const std::string& current_version, std::function<void()> download) override {
    ShowDialog(GTK_MESSAGE_INFO, "A new version of " + app_name + " is available.",
               "Version " + version + " is available; you have version " + current_version +
                   ". Download it now?",
               new std::function<void()>(std::move(download)));
  }

  void ShowCheckFailed(const std::string& app_name, const std::string& reason) override {
    ShowDialog(GTK_MESSAGE_WARNING, "The update check failed.",
               "Could not check for a new version of " + app_name + ": " + reason, nullptr);
  }

 private:
  using Pending = std::pair<UpdatePresenterGtk*, std::function<void()>*>;

  GDBusConnection* Bus() {
    if (bus_ || !SessionBusAvailable()) return bus_;
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) {
      NIMBRAL_LOG(kLogWarning) << "UpdatePresenter: no session bus: " << error->message;
      g_error_free(error);
      return nullptr;
    }
    // Only the notification server may report a chosen action.
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, kNotificationsName, kNotificationsName, nullptr, kNotificationsPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &OnSignal, this, nullptr);
    return bus_;
  }

  static void OnNotified(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
      NIMBRAL_LOG(kLogWarning) << "UpdatePresenter: notification refused: " << error->message;
      g_error_free(error);
      delete pending->second;
    } else {
      guint32 id = 0;
      g_variant_get(reply, "(u)", &id);
      g_variant_unref(reply);
      pending->first->downloads_[id] = std::move(*pending->second);
      delete pending->second;
    }
    delete pending;
  }

  static void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* signal, GVariant* parameters, gpointer self) {
    auto* presenter = static_cast<UpdatePresenterGtk*>(self);
    guint32 id = 0;
    if (g_strcmp0(signal, "ActionInvoked") == 0 &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      auto found = presenter->downloads_.find(id);
      if (found == presenter->downloads_.end()) return;
      if (g_strcmp0(action, kDownloadAction) == 0 || g_strcmp0(action, "default") == 0) {
        std::function<void()> download = found->second;
        presenter->downloads_.erase(found);
        if (download) download();
      }
    } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      presenter->downloads_.erase(id);
    }
  }

  // `download` (owned, may be null) makes it a Download / Later question.
  static void ShowDialog(GtkMessageType type, const std::string& text, const std::string& secondary,
                         std::function<void()>* download) {
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, type,
                               download ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Software Update");
    if (download) {
      gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Later", GTK_RESPONSE_CANCEL, "_Download",
                             GTK_RESPONSE_ACCEPT, nullptr);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      g_object_set_data_full(G_OBJECT(dialog), "download", download, [](gpointer data) {
        delete static_cast<std::function<void()>*>(data);
      });
    }
    g_signal_connect(dialog, "response", G_CALLBACK(&OnResponse), nullptr);
    gtk_window_present(GTK_WINDOW(dialog));
  }

  static void OnResponse(GtkDialog* dialog, gint response, gpointer) {
    auto* download =
        static_cast<std::function<void()>*>(g_object_get_data(G_OBJECT(dialog), "download"));
    if (response == GTK_RESPONSE_ACCEPT && download && *download) (*download)();
    gtk_widget_destroy(GTK_WIDGET(dialog));
  }

  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  std::map<guint32, std::function<void()>> downloads_;
};

}  // namespace

std::unique_ptr<UpdatePresenter> CreateUpdatePresenter() {
  return std::make_unique<UpdatePresenterGtk>();
}

}  // namespace nimbral
