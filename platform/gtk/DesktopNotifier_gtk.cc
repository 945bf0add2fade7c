#include <gio/gio.h>

#include <deque>
#include <map>
#include <string>

#include "core/NimbralSwitches.h"
#include "platform/DesktopNotifier.h"
#include "platform/gtk/NotificationIcon_gtk.h"

namespace nimbral {
namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
const char kCategory[] = "im.received";
const char kDefaultAction[] = "default";
// How long the first notifications wait for the server's capabilities. A
// server that answers later (or never) delays them no further: they go out
// with what is known, and a late answer still counts for the ones after.
const int kCapabilitiesTimeoutMs = 2000;

// The session bus's notification server over GDBus. The bus connection is made
// asynchronously; requests made meanwhile wait for it and, for a short while,
// for the server's capabilities. Signals count only when they come from the
// current owner of the server's name. UI thread.
class DesktopNotifierGtk : public DesktopNotifier {
 public:
  explicit DesktopNotifierGtk(DesktopNotifierIdentity identity)
      : identity_(std::move(identity)), cancellable_(g_cancellable_new()) {
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &DesktopNotifierGtk::OnBus, this);
  }

  ~DesktopNotifierGtk() override {
    g_cancellable_cancel(cancellable_);
    if (capabilities_timer_) g_source_remove(capabilities_timer_);
    if (watch_id_) g_bus_unwatch_name(watch_id_);
    if (connection_) {
      for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, id);
      g_object_unref(connection_);
    }
    g_object_unref(cancellable_);
  }

  void SetObserver(DesktopNotifierObserver* observer) override { observer_ = observer; }

  void Notify(const DesktopNotificationRequest& request, NotifyCallback done) override {
    if (failed_) {
      NIMBRAL_LOG(kLogError) << "Desktop notification not shown: no session bus";
      return done(false, 0);
    }
    if (request.icon_bytes.empty()) return Queue(request, nullptr, std::move(done));
    DecodeNotificationIcon(
        request.icon_bytes, cancellable_,
        [this, request, done](GVariant* image_data) { Queue(request, image_data, done); });
  }

  void CloseNotification(uint32_t id) override {
    if (!connection_) return;
    g_dbus_connection_call(connection_, kService, kPath, kInterface, "CloseNotification",
                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                           nullptr, nullptr, nullptr);
  }

 private:
  struct Pending {
    DesktopNotificationRequest request;
    GVariant* image_data;  // owned; may be nullptr
    NotifyCallback done;
  };

  struct CallData {
    DesktopNotifierGtk* self;
    NotifyCallback done;
  };

  void Queue(const DesktopNotificationRequest& request, GVariant* image_data, NotifyCallback done) {
    if (!ready_ && !failed_) {
      waiting_.push_back(Pending{request, image_data, std::move(done)});
      return;
    }
    Send(request, image_data, std::move(done));
  }

  void Send(const DesktopNotificationRequest& request, GVariant* image_data, NotifyCallback done) {
    if (!connection_) {
      if (image_data) g_variant_unref(image_data);
      NIMBRAL_LOG(kLogError) << "Desktop notification not shown: no session bus";
      return done(false, 0);
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&actions, "s", kDefaultAction);
    g_variant_builder_add(&actions, "s", "");
    for (const DesktopNotificationAction& action : request.actions) {
      g_variant_builder_add(&actions, "s", action.key.c_str());
      g_variant_builder_add(&actions, "s", action.label.c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(identity_.desktop_entry.c_str()));
    g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string(kCategory));
    if (image_data) {
      g_variant_builder_add(&hints, "{sv}", "image-data", image_data);
      g_variant_unref(image_data);
    }
    std::string body = request.body;
    // Until the server has said, its markup is assumed: text shown escaped
    // beats a page's text read as markup.
    if (body_markup_ || !capabilities_known_) {
      gchar* escaped = g_markup_escape_text(body.c_str(), -1);
      body = escaped;
      g_free(escaped);
    }
    GVariant* parameters =
        g_variant_new("(susssasa{sv}i)", identity_.app_name.c_str(), request.replaces_id,
                      identity_.app_icon.c_str(), request.title.c_str(), body.c_str(), &actions,
                      &hints, request.expire_timeout_ms);
    g_dbus_connection_call(connection_, kService, kPath, kInterface, "Notify", parameters,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                           &DesktopNotifierGtk::OnNotifyReply, new CallData{this, std::move(done)});
  }

  static void OnNotifyReply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<CallData*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (!cancelled) {
      uint32_t id = 0;
      if (reply) g_variant_get(reply, "(u)", &id);
      if (error) {
        NIMBRAL_LOG(kLogError) << "Desktop notification not shown: " << error->message;
      }
      call->done(reply != nullptr && id != 0, id);
    }
    if (reply) g_variant_unref(reply);
    g_clear_error(&error);
    delete call;
  }

  static void OnBus(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_finish(result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_error_free(error);
      return;
    }
    auto* self = static_cast<DesktopNotifierGtk*>(data);
    if (!connection) {
      NIMBRAL_LOG(kLogError) << "DesktopNotifier: no session bus: "
                             << (error ? error->message : "unknown error");
      g_clear_error(&error);
      self->Fail();
      return;
    }
    self->connection_ = connection;
    self->Subscribe("ActionInvoked");
    self->Subscribe("NotificationClosed");
    self->Subscribe("ActivationToken");
    self->watch_id_ = g_bus_watch_name_on_connection(
        connection, kService, G_BUS_NAME_WATCHER_FLAGS_NONE, &DesktopNotifierGtk::OnNameAppeared,
        &DesktopNotifierGtk::OnNameVanished, self, nullptr);
    self->AskCapabilities();
    self->capabilities_timer_ =
        g_timeout_add(kCapabilitiesTimeoutMs, &DesktopNotifierGtk::OnCapabilitiesLate, self);
  }

  // Asks the current server what it can do; the answer may come at any time.
  void AskCapabilities() {
    g_dbus_connection_call(connection_, kService, kPath, kInterface, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                           &DesktopNotifierGtk::OnCapabilities, this);
  }

  static void OnCapabilities(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_error_free(error);
      return;
    }
    auto* self = static_cast<DesktopNotifierGtk*>(data);
    if (reply) {
      bool body_markup = false;
      GVariantIter* iter = nullptr;
      const char* capability = nullptr;
      g_variant_get(reply, "(as)", &iter);
      while (g_variant_iter_next(iter, "&s", &capability)) {
        if (g_strcmp0(capability, "body-markup") == 0) body_markup = true;
      }
      g_variant_iter_free(iter);
      g_variant_unref(reply);
      self->body_markup_ = body_markup;
      self->capabilities_known_ = true;
    }
    g_clear_error(&error);
    self->Ready();
  }

  static gboolean OnCapabilitiesLate(gpointer data) {
    auto* self = static_cast<DesktopNotifierGtk*>(data);
    self->capabilities_timer_ = 0;
    if (!self->ready_) {
      NIMBRAL_TRACE(kTraceToaster) << "DesktopNotifier: no capabilities yet; sending anyway";
    }
    self->Ready();
    return G_SOURCE_REMOVE;
  }

  void Ready() {
    if (capabilities_timer_) {
      g_source_remove(capabilities_timer_);
      capabilities_timer_ = 0;
    }
    ready_ = true;
    Flush();
  }

  void Flush() {
    std::deque<Pending> waiting;
    waiting.swap(waiting_);
    for (Pending& pending : waiting) {
      Send(pending.request, pending.image_data, std::move(pending.done));
    }
  }

  void Fail() {
    failed_ = true;
    std::deque<Pending> waiting;
    waiting.swap(waiting_);
    for (Pending& pending : waiting) {
      if (pending.image_data) g_variant_unref(pending.image_data);
      pending.done(false, 0);
    }
  }

  void Subscribe(const char* member) {
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        connection_, nullptr, kInterface, member, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &DesktopNotifierGtk::OnSignal, this, nullptr));
  }

  static void OnNameAppeared(GDBusConnection* connection, const gchar* name, const gchar* owner,
                             gpointer data) {
    auto* self = static_cast<DesktopNotifierGtk*>(data);
    self->owner_ = owner ? owner : "";
    NIMBRAL_TRACE(kTraceToaster) << "DesktopNotifier: server " << self->owner_;
    // A server that came later may read markup differently.
    if (self->ready_) self->AskCapabilities();
  }

  static void OnNameVanished(GDBusConnection* connection, const gchar* name, gpointer data) {
    auto* self = static_cast<DesktopNotifierGtk*>(data);
    bool had_owner = !self->owner_.empty();
    self->owner_.clear();
    self->tokens_.clear();
    // No owner from the start is no news: notifications sent meanwhile learn
    // from their own answers that nobody shows them.
    if (!had_owner) return;
    NIMBRAL_TRACE(kTraceToaster) << "DesktopNotifier: server gone";
    if (self->observer_) self->observer_->OnServiceGone();
  }

  static void OnSignal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                       const gchar* interface, const gchar* member, GVariant* parameters,
                       gpointer data) {
    auto* self = static_cast<DesktopNotifierGtk*>(data);
    if (self->owner_.empty() || g_strcmp0(sender, self->owner_.c_str()) != 0) return;
    if (g_strcmp0(member, "ActivationToken") == 0 &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      uint32_t id = 0;
      const char* token = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &token);
      self->tokens_[id] = token;
    } else if (g_strcmp0(member, "ActionInvoked") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      uint32_t id = 0;
      const char* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      std::string token = self->TakeToken(id);
      if (!self->observer_) return;
      if (g_strcmp0(action, kDefaultAction) == 0) {
        self->observer_->OnNotificationClicked(id, token);
      } else {
        self->observer_->OnNotificationAction(id, action, token);
      }
    } else if (g_strcmp0(member, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      uint32_t id = 0;
      uint32_t reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      self->tokens_.erase(id);
      if (self->observer_) self->observer_->OnNotificationClosed(id, reason);
    }
  }

  std::string TakeToken(uint32_t id) {
    auto found = tokens_.find(id);
    if (found == tokens_.end()) return std::string();
    std::string token = found->second;
    tokens_.erase(found);
    return token;
  }

  DesktopNotifierIdentity identity_;
  GCancellable* cancellable_;
  guint capabilities_timer_ = 0;
  GDBusConnection* connection_ = nullptr;
  std::vector<guint> subscriptions_;
  guint watch_id_ = 0;
  std::string owner_;
  bool ready_ = false;
  bool failed_ = false;
  bool capabilities_known_ = false;
  bool body_markup_ = false;
  std::deque<Pending> waiting_;
  std::map<uint32_t, std::string> tokens_;
  DesktopNotifierObserver* observer_ = nullptr;
};

}  // namespace

std::unique_ptr<DesktopNotifier> CreateDesktopNotifier(const DesktopNotifierIdentity& identity) {
  return std::make_unique<DesktopNotifierGtk>(identity);
}

}  // namespace nimbral
