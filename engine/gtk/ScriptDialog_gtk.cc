#include "engine/gtk/ScriptDialog_gtk.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "engine/Url.h"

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

// The view that shows the page and its top-level window, or nullptr.
WebKitWebView* FindPage(uint64_t page_id, GtkWindow** window) {
  GList* windows = gtk_window_list_toplevels();
  PageSearch search{page_id};
  for (GList* item = windows; item && !search.view; item = item->next) {
    SearchForPage(GTK_WIDGET(item->data), &search);
    if (search.view) *window = GTK_WINDOW(item->data);
  }
  g_list_free(windows);
  return search.view;
}

// "scheme://host[:port]" of the page, so the person sees which site speaks;
// the whole URL when it has no host. The view's own URL is used when the
// page is found: the web process's word for it is not trusted.
std::string DialogTitle(WebKitWebView* view, const std::string& frame_url) {
  const char* view_url = view ? webkit_web_view_get_uri(view) : nullptr;
  std::string url = view_url ? view_url : frame_url;
  UrlParts parts;
  if (!ParseURL(url, &parts)) return url;
  return parts.scheme + "://" + parts.host + (parts.port.empty() ? "" : ":" + parts.port);
}

}  // namespace

ScriptDialogAnswer RunScriptDialogGtk(const ScriptDialogRequest& request) {
  bool is_alert = request.kind == ScriptDialogKind::kAlert;
  GtkWindow* parent = nullptr;
  WebKitWebView* view = FindPage(request.page_id, &parent);
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      is_alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      is_alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s", request.message.c_str());
  g_object_ref_sink(dialog);  // kept until read, even if its parent destroys it
  gtk_window_set_title(GTK_WINDOW(dialog), DialogTitle(view, request.frame_url).c_str());
  GtkWidget* entry = nullptr;
  if (request.kind == ScriptDialogKind::kPrompt) {
    entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), request.default_text.c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_end(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), entry, FALSE, FALSE,
                     0);
    gtk_widget_show(entry);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_widget_grab_focus(
      entry ? entry : gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK));
  ScriptDialogAnswer answer;
  answer.accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK && !is_alert;
  if (answer.accepted && entry) answer.text = gtk_entry_get_text(GTK_ENTRY(entry));
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  return answer;
}

}  // namespace nimbral
