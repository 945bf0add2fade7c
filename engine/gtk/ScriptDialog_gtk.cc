#include "engine/gtk/ScriptDialog_gtk.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "engine/Url.h"

namespace nimbral {

namespace {

struct PageSearch {
  uint64_t page_id;
  bool found = false;
};

void SearchForPage(GtkWidget* widget, gpointer data) {
  auto* search = static_cast<PageSearch*>(data);
  if (search->found) return;
  if (WEBKIT_IS_WEB_VIEW(widget)) {
    search->found = webkit_web_view_get_page_id(WEBKIT_WEB_VIEW(widget)) == search->page_id;
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), &SearchForPage, data);
  }
}

// The top-level window that shows the page, or nullptr.
GtkWindow* WindowOfPage(uint64_t page_id) {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* result = nullptr;
  for (GList* item = windows; item && !result; item = item->next) {
    PageSearch search{page_id};
    SearchForPage(GTK_WIDGET(item->data), &search);
    if (search.found) result = GTK_WINDOW(item->data);
  }
  g_list_free(windows);
  return result;
}

// "scheme://host[:port]" of the asking document, so the person sees which
// site speaks; the whole URL when it has no host.
std::string DialogTitle(const std::string& frame_url) {
  UrlParts parts;
  if (!ParseURL(frame_url, &parts)) return frame_url;
  return parts.scheme + "://" + parts.host + (parts.port.empty() ? "" : ":" + parts.port);
}

}  // namespace

ScriptDialogAnswer RunScriptDialogGtk(const ScriptDialogRequest& request) {
  bool is_alert = request.kind == ScriptDialogKind::kAlert;
  GtkWidget* dialog = gtk_message_dialog_new(
      WindowOfPage(request.page_id),
      GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      is_alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      is_alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s", request.message.c_str());
  g_object_ref_sink(dialog);  // kept until read, even if its parent destroys it
  gtk_window_set_title(GTK_WINDOW(dialog), DialogTitle(request.frame_url).c_str());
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
