#include <gio/gio.h>
#include <glib/gstdio.h>

#include <string>

#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "core/ScreenCaptureTool.h"
#include "platform/ScreenshotPortal.h"
#include "platform/gtk/DesktopPortal_gtk.h"

namespace nimbral {
namespace {

const char kScreenshotInterface[] = "org.freedesktop.portal.Screenshot";
// The user may take a while to pick an area; a portal that never answers
// must not hold up later captures for ever.
const guint kAnswerTimeoutSeconds = 600;

// The portal's answer to one request, read on this thread's own main context.
struct PortalAnswer {
  GMainLoop* loop = nullptr;
  bool answered = false;
  guint32 response = 2;  // 0 success, 1 cancelled, 2 other
  std::string uri;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                GVariant* parameters, gpointer data) {
  auto* answer = static_cast<PortalAnswer*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &answer->response, &results);
  const gchar* uri = nullptr;
  if (g_variant_lookup(results, "uri", "&s", &uri) && uri) answer->uri = uri;
  g_variant_unref(results);
  answer->answered = true;
  g_main_loop_quit(answer->loop);
}

gboolean OnTimeout(gpointer data) {
  g_main_loop_quit(static_cast<PortalAnswer*>(data)->loop);
  return G_SOURCE_REMOVE;
}

bool AskPortal(GDBusConnection* bus, GMainContext* context, PortalAnswer* answer) {
  const std::string token = "nimbral" + std::to_string(g_random_int());
  const std::string request = PortalRequestPath(bus, token);
  // Subscribed before the call (the match rule goes to the bus first), so that
  // a quick answer is not missed.
  guint subscription = g_dbus_connection_signal_subscribe(
      bus, kDesktopPortalName, kPortalRequestInterface, "Response", request.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &OnResponse, answer, nullptr);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "interactive", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kDesktopPortalName, kDesktopPortalPath, kScreenshotInterface, "Screenshot",
      g_variant_new("(sa{sv})", "", &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, &error);
  if (reply) {
    g_variant_unref(reply);
    answer->loop = g_main_loop_new(context, FALSE);
    GSource* timeout = g_timeout_source_new_seconds(kAnswerTimeoutSeconds);
    g_source_set_callback(timeout, &OnTimeout, answer, nullptr);
    g_source_attach(timeout, context);
    g_main_loop_run(answer->loop);
    g_source_destroy(timeout);
    g_source_unref(timeout);
    g_main_loop_unref(answer->loop);
  } else {
    NIMBRAL_TRACE(kTraceApp) << "ScreenshotPortal: " << (error ? error->message : "no answer");
    g_clear_error(&error);
  }
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  return answer->answered && answer->response == 0 && !answer->uri.empty();
}

}  // namespace

bool CaptureWithScreenshotPortal(std::string* png) {
  png->clear();
  // Signals for this thread arrive on its own context, not the UI thread's.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  bool captured = false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  PortalAnswer answer;
  if (bus && AskPortal(bus, context, &answer)) {
    gchar* path = g_filename_from_uri(answer.uri.c_str(), nullptr, nullptr);
    if (path) {
      captured = ReadCapturedPng(path, kMaxCaptureBytes, png);
      g_unlink(path);  // the image belongs to the page now, not the user's folders
      g_free(path);
    }
  } else if (!bus) {
    NIMBRAL_TRACE(kTraceApp) << "ScreenshotPortal: no session bus: "
                             << (error ? error->message : "unknown error");
  }
  g_clear_error(&error);
  if (bus) g_object_unref(bus);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return captured;
}

}  // namespace nimbral
