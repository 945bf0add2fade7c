#include "engine/gtk/PageView_gtk.h"

namespace nimbral {
namespace {

struct PageSearch {
  uint64_t page_id;
  WebKitWebView* view = nullptr;
};

void SearchForPage(GtkWidget* widget, gpointer data) {
  auto* search = static_cast<PageSearch*>(data);
  if (search->view) return;
  if (WEBKIT_IS_WEB_VIEW(widget)) {
    WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
    if (webkit_web_view_get_page_id(view) == search->page_id) search->view = view;
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), &SearchForPage, data);
  }
}

}  // namespace

WebKitWebView* FindPageView(uint64_t page_id, GtkWindow** window) {
  GList* windows = gtk_window_list_toplevels();
  PageSearch search{page_id};
  for (GList* item = windows; item && !search.view; item = item->next) {
    SearchForPage(GTK_WIDGET(item->data), &search);
    if (search.view && window) *window = GTK_WINDOW(item->data);
  }
  g_list_free(windows);
  return search.view;
}

}  // namespace nimbral
