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

// The edit commands WebKit's own menu offers, with WebKit's editor state:
// what the focused content and the selection allow (a page's script is told
// "no" for copy and paste, so its answers cannot be used for these).
struct WebKitEditAction {
  WebKitContextMenuAction action;
  int flag;
};
const WebKitEditAction kWebKitEditActions[] = {
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, kContextMenuCanCut},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, kContextMenuCanCopy},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, kContextMenuCanPaste},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, kContextMenuCanDelete},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kContextMenuCanSelectAll},
};
const int kWebKitEditFlags =
    kContextMenuCanCut | kContextMenuCanCopy | kContextMenuCanPaste | kContextMenuCanDelete;

int WebKitEditFlags(WebKitContextMenu* menu, int* offered) {
  int flags = 0;
  *offered = 0;
  for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    for (const WebKitEditAction& edit : kWebKitEditActions) {
      if (edit.action != action) continue;
      *offered |= edit.flag;
      GAction* gaction = webkit_context_menu_item_get_gaction(item);
      if (!gaction || g_action_get_enabled(gaction)) flags |= edit.flag;
    }
  }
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
  // Cut, copy, paste and delete only as WebKit's menu says (not offered:
  // not possible here); select all and undo/redo as the extension read them
  // unless WebKit offers select all too.
  int offered = 0;
  int webkit_flags = WebKitEditFlags(menu, &offered);
  request.edit_flags &= ~(kWebKitEditFlags | (offered & kContextMenuCanSelectAll));
  request.edit_flags |= webkit_flags;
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
