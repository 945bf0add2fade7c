// Global hot keys through the desktop portal's GlobalShortcuts interface. The
// portal knows shortcuts, not key codes: this port offers a keyboard of its
// own (a key code per character, one per function key), turns each grab into
// a shortcut with a preferred trigger, and binds the whole set whenever it
// changes. The desktop may ask the user to confirm; a key counts as grabbed
// once the portal has bound it in this session.

#include "platform/gtk/PortalHotKeyPort_gtk.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "platform/gtk/DesktopPortal_gtk.h"
#include "platform/gtk/SessionBus_gtk.h"

namespace nimbral {
namespace {

const char kShortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";

// The port's own keyboard: printable ASCII as the keys type it without
// modifiers (no capitals), then one code per function key.
constexpr uint32_t kFirstCharacter = 0x20;
constexpr uint32_t kLastCharacter = 0x7E;
constexpr uint32_t kFirstFunctionKeyCode = 0x1000;
constexpr int kFunctionKeyCount = static_cast<int>(FunctionKey::kForwardDelete) + 1;

guint KeyvalOf(FunctionKey key) {
  switch (key) {
    case FunctionKey::kUp:
      return GDK_KEY_Up;
    case FunctionKey::kDown:
      return GDK_KEY_Down;
    case FunctionKey::kLeft:
      return GDK_KEY_Left;
    case FunctionKey::kRight:
      return GDK_KEY_Right;
    case FunctionKey::kInsert:
      return GDK_KEY_Insert;
    case FunctionKey::kHelp:
      return GDK_KEY_Help;
    case FunctionKey::kHome:
      return GDK_KEY_Home;
    case FunctionKey::kEnd:
      return GDK_KEY_End;
    case FunctionKey::kPageUp:
      return GDK_KEY_Page_Up;
    case FunctionKey::kPageDown:
      return GDK_KEY_Page_Down;
    case FunctionKey::kForwardDelete:
      return GDK_KEY_Delete;
    default:  // kF1 ... kF20 are consecutive, as are the key values
      return GDK_KEY_F1 + (static_cast<int>(key) - static_cast<int>(FunctionKey::kF1));
  }
}

// The key's name in the shortcut trigger format (the XKB key names); empty
// for a code of no key.
std::string KeyNameOf(uint32_t key_code) {
  guint keyval = 0;
  if (key_code >= kFirstCharacter && key_code <= kLastCharacter) {
    keyval = gdk_unicode_to_keyval(key_code);
  } else if (key_code >= kFirstFunctionKeyCode &&
             key_code < kFirstFunctionKeyCode + kFunctionKeyCount) {
    keyval = KeyvalOf(static_cast<FunctionKey>(key_code - kFirstFunctionKeyCode));
  }
  const gchar* name = keyval ? gdk_keyval_name(keyval) : nullptr;
  return name ? name : "";
}

// The host's modifier flags as trigger modifiers, the same way round as the
// X11 grabs: Command is Control, Control is the logo key, Option is Alt.
std::string TriggerOf(uint32_t key_code, uint32_t modifiers) {
  std::string trigger;
  if (modifiers & kHotKeyCommand) trigger += "CTRL+";
  if (modifiers & kHotKeyOption) trigger += "ALT+";
  if (modifiers & kHotKeyShift) trigger += "SHIFT+";
  if (modifiers & kHotKeyControl) trigger += "LOGO+";
  return trigger + KeyNameOf(key_code);
}

using Shortcut = std::pair<uint32_t, uint32_t>;  // key code, modifiers

std::string IdOf(const Shortcut& shortcut) {
  return "hotkey-" + std::to_string(shortcut.first) + "-" + std::to_string(shortcut.second);
}

bool ParseId(const char* id, Shortcut* shortcut) {
  unsigned code = 0, modifiers = 0;
  char rest = 0;
  if (std::sscanf(id, "hotkey-%u-%u%c", &code, &modifiers, &rest) != 2) return false;
  *shortcut = {code, modifiers};
  return true;
}

class PortalHotKeyPort : public HotKeyPort {
 public:
  PortalHotKeyPort() : cancellable_(g_cancellable_new()) {
    if (!SessionBusAvailable()) {
      SetMissing("no session bus");
      return;
    }
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &PortalHotKeyPort::OnBus, this);
  }

  ~PortalHotKeyPort() override {
    g_cancellable_cancel(cancellable_);
    if (bus_) {
      for (guint subscription : subscriptions_) {
        g_dbus_connection_signal_unsubscribe(bus_, subscription);
      }
      if (!session_.empty()) {
        g_dbus_connection_call(bus_, kDesktopPortalName, session_.c_str(),
                               "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
      }
      g_object_unref(bus_);
    }
    g_object_unref(cancellable_);
  }

  // Always: a missing portal is found out later and reported once by the
  // port itself, its grabs then answer false.
  bool IsAvailable() override { return true; }

  KeyboardLayout ReadLayout() override {
    KeyboardLayout layout;
    layout.min_key_code = kFirstCharacter;
    layout.groups.emplace_back();
    for (uint32_t code = kFirstCharacter; code <= kLastCharacter; ++code) {
      layout.groups[0].push_back(code >= 'A' && code <= 'Z' ? 0 : code);
    }
    return layout;
  }

  uint32_t KeyCodeOf(FunctionKey key) override {
    return kFirstFunctionKeyCode + static_cast<uint32_t>(key);
  }

  bool Grab(uint32_t key_code, uint32_t modifiers) override {
    if (state_ == State::kMissing || KeyNameOf(key_code).empty()) return false;
    const Shortcut shortcut{key_code, modifiers};
    if (bound_.count(shortcut)) {
      wanted_.insert(shortcut);
      return true;
    }
    if (wanted_.insert(shortcut).second) Bind();
    return false;
  }

  void Ungrab(uint32_t key_code, uint32_t modifiers) override {
    const Shortcut shortcut{key_code, modifiers};
    bound_.erase(shortcut);
    pending_logged_.erase(shortcut);
    if (wanted_.erase(shortcut)) Bind();
  }

  bool IsGrabPending(uint32_t key_code, uint32_t modifiers) override {
    const Shortcut shortcut{key_code, modifiers};
    return wanted_.count(shortcut) && !bound_.count(shortcut);
  }

  void SetHandlers(PressedHandler pressed, std::function<void()>) override {
    pressed_ = std::move(pressed);
  }

 private:
  enum class State { kConnecting, kReady, kMissing };
  enum class RequestKind { kCreateSession, kBind };

  void SetMissing(const std::string& why) {
    state_ = State::kMissing;
    wanted_.clear();
    bound_.clear();
    pending_logged_.clear();
    NIMBRAL_LOG(kLogError) << "PortalHotKeyPort: the desktop offers no GlobalShortcuts portal ("
                           << why << "); global hot keys are off";
  }

  static bool Cancelled(GError* error) {
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  }

  static void OnBus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (Cancelled(error)) {
      g_error_free(error);
      return;
    }
    auto* port = static_cast<PortalHotKeyPort*>(data);
    if (!bus) {
      port->SetMissing(error ? error->message : "no session bus");
      g_clear_error(&error);
      return;
    }
    port->bus_ = bus;
    g_dbus_connection_call(
        bus, kDesktopPortalName, kDesktopPortalPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, port->cancellable_, &PortalHotKeyPort::OnVersion, port);
  }

  static void OnVersion(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (Cancelled(error)) {
      g_error_free(error);
      return;
    }
    auto* port = static_cast<PortalHotKeyPort*>(data);
    guint32 version = 0;
    if (reply) {
      GVariant* value = nullptr;
      g_variant_get(reply, "(v)", &value);
      if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) version = g_variant_get_uint32(value);
      g_variant_unref(value);
      g_variant_unref(reply);
    }
    if (version == 0) {
      port->SetMissing(error ? error->message : "no interface version");
      g_clear_error(&error);
      return;
    }
    NIMBRAL_TRACE(kTraceApp) << "PortalHotKeyPort: GlobalShortcuts version " << version;
    port->Subscribe();
    port->CreateSession();
  }

  void Subscribe() {
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus_, kDesktopPortalName, kPortalRequestInterface, "Response", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &PortalHotKeyPort::OnResponse, this, nullptr));
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus_, kDesktopPortalName, kShortcutsInterface, "Activated", kDesktopPortalPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &PortalHotKeyPort::OnActivated, this, nullptr));
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus_, kDesktopPortalName, kShortcutsInterface, "ShortcutsChanged", kDesktopPortalPath,
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &PortalHotKeyPort::OnShortcutsChanged, this, nullptr));
  }

  // A fresh token and the request path the portal makes of it; the answer is
  // expected there (subscribed before the call, so a quick one is not missed).
  std::string NewRequest(RequestKind kind, std::string* token) {
    *token = "nimbral_hk" + std::to_string(++token_counter_) + "_" + std::to_string(g_random_int());
    std::string path = PortalRequestPath(bus_, *token);
    requests_[path] = kind;
    return path;
  }

  void CreateSession() {
    std::string token;
    NewRequest(RequestKind::kCreateSession, &token);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(token.c_str()));
    g_dbus_connection_call(bus_, kDesktopPortalName, kDesktopPortalPath, kShortcutsInterface,
                           "CreateSession", g_variant_new("(a{sv})", &options),
                           G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                           &PortalHotKeyPort::OnCalled, this);
  }

  // Binds the wanted set as a whole; one bind at a time, a change meanwhile
  // binds again when the answer is in.
  void Bind() {
    if (state_ != State::kReady) return;
    if (binding_) {
      bind_again_ = true;
      return;
    }
    binding_ = true;
    bind_again_ = false;
    asked_ = wanted_;
    for (const Shortcut& shortcut : asked_) {
      if (bound_.count(shortcut) || !pending_logged_.insert(shortcut).second) continue;
      NIMBRAL_LOG(kLogInfo) << "PortalHotKeyPort: " << TriggerOf(shortcut.first, shortcut.second)
                            << " waits for the desktop to bind it; registered once bound";
    }
    std::string token;
    NewRequest(RequestKind::kBind, &token);
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    for (const Shortcut& shortcut : asked_) {
      const std::string trigger = TriggerOf(shortcut.first, shortcut.second);
      GVariantBuilder properties;
      g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&properties, "{sv}", "description",
                            g_variant_new_string(("Hot key " + trigger).c_str()));
      g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                            g_variant_new_string(trigger.c_str()));
      g_variant_builder_add(&shortcuts, "(sa{sv})", IdOf(shortcut).c_str(), &properties);
    }
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_dbus_connection_call(
        bus_, kDesktopPortalName, kDesktopPortalPath, kShortcutsInterface, "BindShortcuts",
        g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options),
        G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
        &PortalHotKeyPort::OnCalled, this);
  }

  // The call itself only hands back the request; a failed call ends it.
  static void OnCalled(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (Cancelled(error)) {
      g_error_free(error);
      return;
    }
    if (reply) {
      g_variant_unref(reply);
      return;
    }
    auto* port = static_cast<PortalHotKeyPort*>(data);
    NIMBRAL_LOG(kLogWarning) << "PortalHotKeyPort: the portal refused the call: "
                             << (error ? error->message : "no answer");
    g_clear_error(&error);
    if (port->state_ == State::kConnecting) {
      port->SetMissing("no session");
    } else {
      port->binding_ = false;
      if (port->bind_again_) port->Bind();
    }
  }

  static void OnResponse(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                         const gchar*, GVariant* parameters, gpointer data) {
    auto* port = static_cast<PortalHotKeyPort*>(data);
    auto found = port->requests_.find(path);
    if (found == port->requests_.end()) return;
    const RequestKind kind = found->second;
    port->requests_.erase(found);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    if (kind == RequestKind::kCreateSession) {
      port->OnSessionCreated(response, results);
    } else {
      port->OnBound(response, results);
    }
    g_variant_unref(results);
  }

  static const char* ResponseText(guint32 response) {
    return response == 1 ? "cancelled by the user" : "ended by the desktop";
  }

  void OnSessionCreated(guint32 response, GVariant* results) {
    // The handle comes as a string; some portals send an object path.
    GVariant* handle = g_variant_lookup_value(results, "session_handle", nullptr);
    if (handle && (g_variant_is_of_type(handle, G_VARIANT_TYPE_STRING) ||
                   g_variant_is_of_type(handle, G_VARIANT_TYPE_OBJECT_PATH))) {
      session_ = g_variant_get_string(handle, nullptr);
    }
    if (handle) g_variant_unref(handle);
    if (response != 0 || session_.empty()) {
      session_.clear();
      SetMissing(std::string("no session: ") + (response ? ResponseText(response) : "no handle"));
      return;
    }
    state_ = State::kReady;
    if (!wanted_.empty()) Bind();
  }

  void OnBound(guint32 response, GVariant* results) {
    binding_ = false;
    if (response != 0) {
      NIMBRAL_LOG(kLogWarning) << "PortalHotKeyPort: binding the hot keys was "
                               << ResponseText(response) << " (response " << response
                               << "); none is bound";
      bound_.clear();
      // What the user refused stays refused until the page registers anew.
      if (!bind_again_) {
        wanted_.clear();
        pending_logged_.clear();
      }
    } else {
      ReadBound(results);
    }
    if (bind_again_) Bind();
  }

  // The shortcuts the portal bound, with the trigger the user gave them.
  void ReadBound(GVariant* results) {
    std::set<Shortcut> bound;
    GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
    if (shortcuts) {
      GVariantIter iter;
      g_variant_iter_init(&iter, shortcuts);
      const gchar* id = nullptr;
      GVariant* properties = nullptr;
      while (g_variant_iter_loop(&iter, "(&s@a{sv})", &id, &properties)) {
        Shortcut shortcut;
        if (!ParseId(id, &shortcut) || !asked_.count(shortcut)) continue;
        bound.insert(shortcut);
        const gchar* trigger = nullptr;
        if (g_variant_lookup(properties, "trigger_description", "&s", &trigger) && trigger &&
            *trigger) {
          NIMBRAL_LOG(kLogInfo) << "PortalHotKeyPort: "
                                << TriggerOf(shortcut.first, shortcut.second) << " is bound to "
                                << trigger;
        }
      }
      g_variant_unref(shortcuts);
    }
    for (const Shortcut& shortcut : asked_) {
      if (bound.count(shortcut)) continue;
      NIMBRAL_LOG(kLogWarning) << "PortalHotKeyPort: the desktop did not bind "
                               << TriggerOf(shortcut.first, shortcut.second);
      wanted_.erase(shortcut);
      pending_logged_.erase(shortcut);
    }
    // Only what is still wanted counts: an Ungrab while binding took it back.
    bound_.clear();
    for (const Shortcut& shortcut : bound) {
      if (wanted_.count(shortcut)) bound_.insert(shortcut);
    }
  }

  static void OnActivated(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data) {
    auto* port = static_cast<PortalHotKeyPort*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    Shortcut shortcut;
    if (port->session_ != session || !ParseId(id, &shortcut) || !port->bound_.count(shortcut)) {
      return;
    }
    if (port->pressed_) {
      PressedHandler pressed = port->pressed_;  // the handler may change the handlers
      pressed(shortcut.first, shortcut.second);
    }
  }

  // The user changed a trigger in the desktop's settings.
  static void OnShortcutsChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GVariant* parameters, gpointer data) {
    auto* port = static_cast<PortalHotKeyPort*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) return;
    const gchar* session = nullptr;
    GVariant* shortcuts = nullptr;
    g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &shortcuts);
    if (port->session_ == session) {
      GVariantIter iter;
      g_variant_iter_init(&iter, shortcuts);
      const gchar* id = nullptr;
      GVariant* properties = nullptr;
      while (g_variant_iter_loop(&iter, "(&s@a{sv})", &id, &properties)) {
        const gchar* trigger = "";
        g_variant_lookup(properties, "trigger_description", "&s", &trigger);
        NIMBRAL_LOG(kLogInfo) << "PortalHotKeyPort: the user changed " << id << " to " << trigger;
      }
    }
    g_variant_unref(shortcuts);
  }

  GCancellable* cancellable_;
  GDBusConnection* bus_ = nullptr;
  std::vector<guint> subscriptions_;
  State state_ = State::kConnecting;
  std::string session_;
  std::map<std::string, RequestKind> requests_;
  unsigned token_counter_ = 0;
  std::set<Shortcut> wanted_;          // grabbed by the host, bound or waiting
  std::set<Shortcut> asked_;           // the set of the bind in flight
  std::set<Shortcut> bound_;           // bound by the portal in this session
  std::set<Shortcut> pending_logged_;  // waiting, and said so in the log
  bool binding_ = false;
  bool bind_again_ = false;
  PressedHandler pressed_;
};

}  // namespace

bool IsWaylandSession() {
  const char* type = g_getenv("XDG_SESSION_TYPE");
  const char* display = g_getenv("WAYLAND_DISPLAY");
  return (type && g_strcmp0(type, "wayland") == 0) || (display && *display);
}

std::unique_ptr<HotKeyPort> CreatePortalHotKeyPort() {
  return std::make_unique<PortalHotKeyPort>();
}

}  // namespace nimbral
