// Entry point of the web-process extension: connects to the host, then gives
// the bridge every new script context of every page of this web process.

#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "bridge/page/PageBridge.h"

namespace {

using nimbral::PageBridge;

PageBridge* g_bridge = nullptr;
std::map<uint64_t, uint32_t> g_frame_contexts;         // frame id -> context id
std::map<uint64_t, std::set<uint64_t>> g_page_frames;  // page id -> frame ids

int ConnectToHost(const char* path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof address.sun_path) return -1;
  std::strcpy(address.sun_path, path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

gboolean OnHostReadable(gint fd, GIOCondition condition, gpointer data) {
  g_bridge->ServeReady();
  return g_bridge->closed() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void ReleaseFrame(uint64_t frame_id) {
  auto it = g_frame_contexts.find(frame_id);
  if (it == g_frame_contexts.end()) return;
  g_bridge->RemoveContext(it->second);
  g_frame_contexts.erase(it);
}

// Whether the frame's known context is `context` itself.
bool KeepsGlobalObject(uint64_t frame_id, JSCContext* context) {
  auto it = g_frame_contexts.find(frame_id);
  if (it == g_frame_contexts.end()) return false;
  nimbral::PageContext* known = g_bridge->FindContext(it->second);
  return known && known->context() == context;
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer data) {
  uint64_t page_id = webkit_web_page_get_id(page);
  uint64_t frame_id = webkit_frame_get_id(frame);
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  if (KeepsGlobalObject(frame_id, context)) {
    // A window's first document after its initial blank one keeps the blank
    // document's global object, and with it the objects already installed
    // there; they stay bound to the context they were made for.
    g_object_unref(context);
    return;
  }
  ReleaseFrame(frame_id);  // the frame's previous document is gone
  const char* uri = webkit_frame_get_uri(frame);
  uint32_t id =
      g_bridge->AddContext(context, page_id, webkit_frame_is_main_frame(frame), uri ? uri : "");
  g_object_unref(context);
  if (id) {
    g_frame_contexts[frame_id] = id;
    g_page_frames[page_id].insert(frame_id);
  }
}

void OnPageGone(gpointer data, GObject* page) {
  uint64_t page_id = GPOINTER_TO_SIZE(data);
  for (uint64_t frame_id : g_page_frames[page_id]) ReleaseFrame(frame_id);
  g_page_frames.erase(page_id);
}

// Forwards the page's console messages to the host, which keeps the console
// log (WebKit reports them only here, in the web process).
void OnConsoleMessage(WebKitWebPage* page, WebKitConsoleMessage* message, gpointer data) {
  const char* text = webkit_console_message_get_text(message);
  const char* source = webkit_console_message_get_source_id(message);
  nimbral::wire::msg::ConsoleMessage console;
  console.page_id =
      nimbral::wire::WireValue::Number(static_cast<double>(webkit_web_page_get_id(page)));
  console.message = text ? text : "";
  console.source_url = source ? source : "";
  console.line = static_cast<int32_t>(webkit_console_message_get_line(message));
  g_bridge->channel().Post(std::move(console));
}

// A script world of our own: the page's script cannot replace what it calls.
WebKitScriptWorld* EditStateWorld() {
  static WebKitScriptWorld* world = webkit_script_world_new();
  return world;
}

// Attaches to a context menu what the page's editing commands allow now and
// where the focused element is (for a menu asked for from the keyboard):
// (edit flags, has position, x, y).
gboolean OnContextMenu(WebKitWebPage* page, WebKitContextMenu* menu, gpointer hit_test,
                       gpointer data) {
  static const char kScript[] =
      "(function () {"
      "  var commands = ['undo', 'redo', 'cut', 'copy', 'paste', 'delete', 'selectAll'];"
      "  var flags = 0;"
      "  for (var i = 0; i < commands.length; i++) {"
      "    try { if (document.queryCommandEnabled(commands[i])) flags |= 1 << i; } catch (e) {}"
      "  }"
      "  var element = document.activeElement, x = -1, y = -1;"
      "  if (element && element !== document.body && element.getBoundingClientRect) {"
      "    var r = element.getBoundingClientRect(); x = Math.round(r.left); y = "
      "Math.round(r.bottom);"
      "  }"
      "  return [flags, x, y];"
      "})()";
  // Still the way to reach a page's main frame from its context-menu signal.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, EditStateWorld());
  JSCValue* result = jsc_context_evaluate(context, kScript, -1);
  guint32 flags = 0;
  gint32 x = -1;
  gint32 y = -1;
  if (jsc_value_is_array(result)) {
    JSCValue* values[3] = {jsc_value_object_get_property_at_index(result, 0),
                           jsc_value_object_get_property_at_index(result, 1),
                           jsc_value_object_get_property_at_index(result, 2)};
    flags = static_cast<guint32>(jsc_value_to_int32(values[0]));
    x = jsc_value_to_int32(values[1]);
    y = jsc_value_to_int32(values[2]);
    for (JSCValue* value : values) g_object_unref(value);
  }
  g_object_unref(result);
  g_object_unref(context);
  webkit_context_menu_set_user_data(menu,
                                    g_variant_new("(ubii)", flags & 0x7F, x >= 0 && y >= 0, x, y));
  return FALSE;
}

void OnPageCreated(WebKitWebExtension* extension, WebKitWebPage* page, gpointer data) {
  g_signal_connect(page, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
  g_object_weak_ref(G_OBJECT(page), OnPageGone, GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  g_signal_connect(page, "console-message-sent", G_CALLBACK(OnConsoleMessage), nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, GVariant* user_data) {
  const char* socket_path = nullptr;
  const char* token = nullptr;
  if (!user_data || !g_variant_is_of_type(user_data, G_VARIANT_TYPE("(ss)"))) {
    g_warning("nimbral bridge: no connection data; page script gets no host objects");
    return;
  }
  g_variant_get(user_data, "(&s&s)", &socket_path, &token);
  int fd = ConnectToHost(socket_path);
  if (fd < 0) {
    g_warning("nimbral bridge: cannot reach the host: %s", std::strerror(errno));
    return;
  }
  g_bridge = new PageBridge(fd);  // lives as long as the web process
  if (!g_bridge->Authenticate(token)) {
    g_warning("nimbral bridge: the host refused the connection");
    return;
  }
  g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnHostReadable,
                nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
}
