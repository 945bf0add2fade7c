#include "engine/gtk/ContextMenu_gtk.h"

#include <webkit2/webkit2.h>

#include "engine/ContextMenu.h"
#include "engine/gtk/Browser_gtk.h"

namespace nimbral {
namespace {

// Where a pop-up finds the event that asked for it (the request reaches us
// after a round trip through the web process, when GTK no longer has it).
const char kTriggerEventKey[] = "nimbral-popup-trigger";

int TypeFlags(WebKitHitTestResult* hit) {
  int flags = kContextMenuPage;
  if (webkit_hit_test_result_context_is_link(hit)) flags |= kContextMenuLink;
  if (webkit_hit_test_result_context_is_image(hit)) flags |= kContextMenuImage;
  if (webkit_hit_test_result_context_is_selection(hit)) flags |= kContextMenuSelection;
  if (webkit_hit_test_result_context_is_editable(hit)) flags |= kContextMenuEditable;
  return flags;
}

// The extension attaches (edit flags, has focus position, x, y).
void ReadExtensionData(WebKitContextMenu* menu, ContextMenuRequest* request, bool* has_position,
                       int* x, int* y) {
  GVariant* data = webkit_context_menu_get_user_data(menu);
  *has_position = false;
  if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE("(ubii)"))) return;
  guint32 flags = 0;
  gboolean position = FALSE;
  gint32 fx = 0;
  gint32 fy = 0;
  g_variant_get(data, "(ubii)", &flags, &position, &fx, &fy);
  request->edit_flags |= static_cast<int>(flags & 0x7F);
  *has_position = position;
  *x = fx;
  *y = fy;
}

gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                       WebKitHitTestResult* hit, gpointer data) {
  auto* browser = static_cast<BrowserGtk*>(data);
  std::shared_ptr<Client> client = browser->client();
  ContextMenuHandler* handler = client ? client->GetContextMenuHandler() : nullptr;
  if (!handler) return FALSE;

  ContextMenuRequest request;
  request.type_flags = TypeFlags(hit);
  if (webkit_web_view_can_go_back(view)) request.edit_flags |= kContextMenuCanGoBack;
  if (webkit_web_view_can_go_forward(view)) request.edit_flags |= kContextMenuCanGoForward;
  bool has_focus_position = false;
  int focus_x = 0;
  int focus_y = 0;
  ReadExtensionData(menu, &request, &has_focus_position, &focus_x, &focus_y);
  if (const char* link = webkit_hit_test_result_get_link_uri(hit)) request.link_url = link;
  if (const char* image = webkit_hit_test_result_get_image_uri(hit)) request.image_url = image;

  double ex = 0;
  double ey = 0;
  bool by_pointer = event &&
                    (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) &&
                    gdk_event_get_coords(event, &ex, &ey);
  if (by_pointer) {
    request.x = static_cast<int>(ex);
    request.y = static_cast<int>(ey);
  } else if (has_focus_position) {
    request.x = focus_x;  // a keyboard request: at the focused element
    request.y = focus_y;
  }

  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (by_pointer && GTK_IS_WINDOW(toplevel)) {
    g_object_set_data_full(G_OBJECT(toplevel), kTriggerEventKey, gdk_event_copy(event),
                           reinterpret_cast<GDestroyNotify>(&gdk_event_free));
  }
  handler->OnContextMenu(browser->shared_from_this(), request);
  if (GTK_IS_WINDOW(toplevel)) g_object_set_data(G_OBJECT(toplevel), kTriggerEventKey, nullptr);
  return TRUE;
}

}  // namespace

void ConnectContextMenu(BrowserGtk* browser) {
  g_signal_connect(browser->view(), "context-menu", G_CALLBACK(&OnContextMenu), browser);
}

}  // namespace nimbral
