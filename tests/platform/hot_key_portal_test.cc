// Global hot keys through the GlobalShortcuts portal: the registrar over the
// portal port against a stand-in portal (python3-dbusmock with our template)
// on a private session bus (run-with-session-bus).

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "core/NimbralHotKeyRegistrar.h"
#include "platform/HotKeys.h"
#include "platform/gtk/PortalHotKeyPort_gtk.h"

namespace nimbral {
namespace {

const char kPortalName[] = "org.freedesktop.portal.Desktop";
const char kPortalPath[] = "/org/freedesktop/portal/desktop";
const char kControl[] = "org.nimbral.test.PortalControl";

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const gint64 deadline = g_get_monotonic_time() + ms * 1000;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
  return true;
}

void Settle(int ms) {
  PumpUntil([]() { return false; }, ms);
}

std::string IdOf(uint32_t key_code, uint32_t modifiers) {
  return "hotkey-" + std::to_string(key_code) + "-" + std::to_string(modifiers);
}

// The stand-in portal, started with its parameters (JSON) and stopped with
// the test.
class MockPortal {
 public:
  explicit MockPortal(const std::string& parameters) {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const char* argv[] = {"/usr/bin/python3",      "-m", "dbusmock",         "--template",
                          NIMBRAL_PORTAL_TEMPLATE, "-p", parameters.c_str(), nullptr};
    process_ = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_SILENCE, nullptr);
    started_ = PumpUntil([this]() { return HasOwner(); }, 10000);
  }
  ~MockPortal() {
    if (process_) {
      g_subprocess_force_exit(process_);
      g_subprocess_wait(process_, nullptr, nullptr);
      g_object_unref(process_);
    }
    PumpUntil([this]() { return !HasOwner(); }, 5000);
    g_object_unref(bus_);
  }
  bool started() const { return started_; }

  GVariant* Call(const char* method, GVariant* arguments, const char* type) {
    return g_dbus_connection_call_sync(bus_, kPortalName, kPortalPath, kControl, method, arguments,
                                       G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                       nullptr);
  }
  uint32_t BindCount() {
    GVariant* reply = Call("BindCount", nullptr, "(u)");
    guint32 count = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &count);
      g_variant_unref(reply);
    }
    return count;
  }
  // The last bound set: id -> preferred trigger.
  std::set<std::pair<std::string, std::string>> Bound() {
    std::set<std::pair<std::string, std::string>> bound;
    GVariant* reply = Call("Bound", nullptr, "(a(ss))");
    if (!reply) return bound;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(ss))", &iter);
    const gchar* id = nullptr;
    const gchar* trigger = nullptr;
    while (g_variant_iter_loop(iter, "(&s&s)", &id, &trigger)) bound.emplace(id, trigger);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return bound;
  }
  void Activate(const std::string& id) {
    GVariant* reply = Call("Activate", g_variant_new("(s)", id.c_str()), "()");
    if (reply) g_variant_unref(reply);
  }
  void SetResponse(uint32_t code) {
    GVariant* reply = Call("SetResponse", g_variant_new("(u)", code), "()");
    if (reply) g_variant_unref(reply);
  }
  // Waits until the portal has answered `count` binds (the answer comes
  // shortly after the count).
  bool WaitForBinds(uint32_t count) {
    if (!PumpUntil([&]() { return BindCount() >= count; }, 5000)) return false;
    Settle(200);
    return true;
  }

 private:
  bool HasOwner() {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kPortalName), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean has = FALSE;
    if (reply) {
      g_variant_get(reply, "(b)", &has);
      g_variant_unref(reply);
    }
    return has;
  }

  GDBusConnection* bus_ = nullptr;
  GSubprocess* process_ = nullptr;
  bool started_ = false;
};

class HotKeyPortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLogging(LogDestination::kSystemLog);  // every line reaches the sink
    SetLogSinkForTesting([this](int, const std::string& line) {
      if (line.find("PortalHotKeyPort") != std::string::npos) log_.push_back(line);
    });
  }
  void TearDown() override {
    registrar_.reset();
    SetLogSinkForTesting(nullptr);
    InitLogging(LogDestination::kNone);
  }
  void MakeRegistrar() {
    registrar_ = std::make_unique<NimbralHotKeyRegistrar>(
        CreateHotKeyPort(), [this](int32_t tag) { pressed_.push_back(tag); });
  }
  int LogLinesWith(const std::string& text) const {
    int count = 0;
    for (const std::string& line : log_) count += line.find(text) != std::string::npos;
    return count;
  }

  std::unique_ptr<NimbralHotKeyRegistrar> registrar_;
  std::vector<int32_t> pressed_;
  std::vector<std::string> log_;
};

// Registered, bound with the triggers the modifiers map to, pressed through
// Activated, and the rest bound anew after an unregistration.
TEST_F(HotKeyPortalTest, BindsActivatesAndRebindsTheRest) {
  MockPortal portal("{}");
  ASSERT_TRUE(portal.started());
  MakeRegistrar();
  const struct {
    const char* key;
    int32_t tag;
    uint32_t key_code;
    uint32_t modifiers;
    const char* trigger;
  } kKeys[] = {
      {"xs+k", 1, 'k', kHotKeyCommand | kHotKeyShift, "CTRL+SHIFT+k"},
      {"c+1", 2, '1', kHotKeyControl, "LOGO+1"},
      {"o+0xF704", 3, 0x1000, kHotKeyOption, "ALT+F1"},
      {"xocs+,", 4, ',', kHotKeyModifierMask, "CTRL+ALT+SHIFT+LOGO+comma"},
  };
  // Not known within the call: false, and bound in the background.
  for (const auto& key : kKeys)
    EXPECT_FALSE(registrar_->RegisterHotKey(key.tag, key.key)) << key.key;
  ASSERT_TRUE(PumpUntil([&]() { return portal.Bound().size() == 4; }, 5000));
  Settle(200);
  std::set<std::pair<std::string, std::string>> expected;
  for (const auto& key : kKeys) expected.emplace(IdOf(key.key_code, key.modifiers), key.trigger);
  EXPECT_EQ(portal.Bound(), expected);
  EXPECT_EQ(LogLinesWith("waits for the desktop"), 4);
  // The desktop's later yes is enough: a press reaches the host unasked.
  portal.Activate(IdOf('k', kHotKeyCommand | kHotKeyShift));
  portal.Activate("hotkey-not-ours");
  ASSERT_TRUE(PumpUntil([&]() { return !pressed_.empty(); }, 5000));
  Settle(200);
  EXPECT_EQ(pressed_, std::vector<int32_t>{1});
  // Bound in this session: now true at once, without another bind.
  const uint32_t binds = portal.BindCount();
  for (const auto& key : kKeys)
    EXPECT_TRUE(registrar_->RegisterHotKey(key.tag, key.key)) << key.key;
  EXPECT_EQ(portal.BindCount(), binds);

  registrar_->UnregisterHotKey(1);
  ASSERT_TRUE(portal.WaitForBinds(binds + 1));
  expected.erase({IdOf('k', kHotKeyCommand | kHotKeyShift), "CTRL+SHIFT+k"});
  EXPECT_EQ(portal.Bound(), expected);
  portal.Activate(IdOf('k', kHotKeyCommand | kHotKeyShift));
  portal.Activate(IdOf(0x1000, kHotKeyOption));
  ASSERT_TRUE(PumpUntil([&]() { return pressed_.size() == 2; }, 5000));
  Settle(200);
  EXPECT_EQ(pressed_, (std::vector<int32_t>{1, 3}));
  // Another tag for a bound combination stays refused.
  EXPECT_FALSE(registrar_->RegisterHotKey(9, "o+0xF704"));
}

// The user cancels (1) or the desktop ends the request (2): nothing is
// registered and it is logged; a later accepted bind registers the key.
TEST_F(HotKeyPortalTest, RefusedBindRegistersNothing) {
  for (uint32_t response : {1u, 2u}) {
    SCOPED_TRACE(response);
    log_.clear();
    MockPortal portal("{\"response\": " + std::to_string(response) + "}");
    ASSERT_TRUE(portal.started());
    MakeRegistrar();
    EXPECT_FALSE(registrar_->RegisterHotKey(5, "xs+j"));
    ASSERT_TRUE(portal.WaitForBinds(1));
    EXPECT_EQ(LogLinesWith("(response " + std::to_string(response) + ")"), 1);
    // Asking again after a refusal binds again.
    portal.SetResponse(0);
    EXPECT_FALSE(registrar_->RegisterHotKey(5, "xs+j"));
    ASSERT_TRUE(portal.WaitForBinds(2));
    EXPECT_TRUE(registrar_->RegisterHotKey(5, "xs+j"));
    registrar_.reset();
  }
}

// A shortcut the user left out is logged and not registered; the others are.
TEST_F(HotKeyPortalTest, RejectedShortcutIsLogged) {
  const std::string rejected = IdOf('j', kHotKeyCommand);
  MockPortal portal("{\"reject\": [\"" + rejected + "\"]}");
  ASSERT_TRUE(portal.started());
  MakeRegistrar();
  EXPECT_FALSE(registrar_->RegisterHotKey(6, "x+j"));
  ASSERT_TRUE(portal.WaitForBinds(1));
  EXPECT_FALSE(registrar_->RegisterHotKey(7, "x+l"));
  ASSERT_TRUE(portal.WaitForBinds(2));
  EXPECT_EQ(LogLinesWith("did not bind CTRL+j"), 1);
  EXPECT_TRUE(registrar_->RegisterHotKey(7, "x+l"));
  EXPECT_EQ(portal.Bound(),
            (std::set<std::pair<std::string, std::string>>{{IdOf('l', kHotKeyCommand), "CTRL+l"}}));
}

// No portal, or one without the interface: false and one log line, however
// often the page asks.
TEST_F(HotKeyPortalTest, MissingPortalRefusesWithOneLogLine) {
  for (const char* parameters : {"", "{\"version\": 0}"}) {
    SCOPED_TRACE(parameters);
    log_.clear();
    std::unique_ptr<MockPortal> portal;
    if (*parameters) {
      portal = std::make_unique<MockPortal>(parameters);
      ASSERT_TRUE(portal->started());
    }
    MakeRegistrar();
    EXPECT_FALSE(registrar_->RegisterHotKey(8, "xs+k"));
    ASSERT_TRUE(PumpUntil([&]() { return LogLinesWith("no GlobalShortcuts portal") > 0; }, 5000));
    EXPECT_FALSE(registrar_->RegisterHotKey(8, "xs+k"));
    EXPECT_FALSE(registrar_->RegisterHotKey(9, "xs+m"));
    Settle(200);
    EXPECT_EQ(LogLinesWith("no GlobalShortcuts portal"), 1);
    EXPECT_EQ(log_.size(), 1u);
    registrar_.reset();
  }
}

// The session decides: Wayland by either variable takes the portal (always
// available, answering later), else the X11 grabs, which need an X11 display
// this test has not got.
TEST_F(HotKeyPortalTest, SessionTypeChoosesThePort) {
  const struct {
    const char* session_type;
    const char* wayland_display;
    bool portal;
  } kCases[] = {
      {"wayland", nullptr, true},
      {nullptr, "wayland-0", true},
      {"x11", nullptr, false},
      {nullptr, nullptr, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.session_type ? c.session_type : "-") + " " +
                 (c.wayland_display ? c.wayland_display : "-"));
    if (c.session_type) {
      g_setenv("XDG_SESSION_TYPE", c.session_type, TRUE);
    } else {
      g_unsetenv("XDG_SESSION_TYPE");
    }
    if (c.wayland_display) {
      g_setenv("WAYLAND_DISPLAY", c.wayland_display, TRUE);
    } else {
      g_unsetenv("WAYLAND_DISPLAY");
    }
    EXPECT_EQ(CreateHotKeyPort()->IsAvailable(), c.portal);
  }
  g_setenv("XDG_SESSION_TYPE", "wayland", TRUE);
  g_unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
}  // namespace nimbral
