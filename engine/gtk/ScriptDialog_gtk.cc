#include "engine/gtk/ScriptDialog_gtk.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "engine/Url.h"
#include "engine/gtk/PageView_gtk.h"

namespace nimbral {

namespace {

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
  WebKitWebView* view = FindPageView(request.page_id, &parent);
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
