#include "engine/gtk/DownloadSaver_gtk.h"

#include <glib/gstdio.h>

#include <string>

#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"

namespace nimbral {
namespace {

// What one download keeps between its signals.
struct DownloadState {
  std::shared_ptr<Client> client;
  std::string file_name;
  std::string path;  // where it is saved
  bool failed = false;
  bool cancelled = false;
};

const char kStateKey[] = "nimbral-download";

DownloadState* StateOf(WebKitDownload* download) {
  return static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), kStateKey));
}

std::string DownloadFolder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string path = folder ? folder : std::string(g_get_home_dir()) + "/Downloads";
  g_mkdir_with_parents(path.c_str(), 0700);
  return path;
}

GtkWindow* ParentOf(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  return top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void ShowMessage(GtkWindow* parent, const std::string& title, const std::string& text) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT,
                                             GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

void Ended(WebKitDownload* download) {
  DownloadState* state = StateOf(download);
  if (!state || state->cancelled || !state->client) return;
  DownloadHandler* handler = state->client->GetDownloadHandler();
  std::string title, text;
  if (!handler ||
      !handler->GetDownloadEndedMessage(state->file_name, !state->failed, &title, &text)) {
    return;
  }
  // The dialog may come later, when the page's window has gone.
  WebKitWebView* view = webkit_download_get_web_view(download);
  GWeakRef* parent_view = g_new0(GWeakRef, 1);
  g_weak_ref_init(parent_view, view);
  std::shared_ptr<GWeakRef> parent(parent_view, [](GWeakRef* ref) {
    g_weak_ref_clear(ref);
    g_free(ref);
  });
  handler->OnDownloadEnded(state->failed ? std::string() : state->path, !state->failed, title, text,
                           [parent, title, text]() {
                             auto* view = static_cast<GtkWidget*>(g_weak_ref_get(parent.get()));
                             GtkWidget* top = view ? gtk_widget_get_toplevel(view) : nullptr;
                             ShowMessage(top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                                         title, text);
                             if (view) g_object_unref(view);
                           });
}

void OnFailed(WebKitDownload* download, GError* error, gpointer) {
  DownloadState* state = StateOf(download);
  if (!state) return;
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    state->cancelled = true;
  } else {
    state->failed = true;
  }
}

// Whether fewer bytes arrived than the server announced: WebKit reports a
// transfer the server broke off as finished.
bool EndedShort(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  guint64 announced = response ? webkit_uri_response_get_content_length(response) : 0;
  return announced > 0 && webkit_download_get_received_data_length(download) < announced;
}

void OnFinished(WebKitDownload* download, gpointer) {
  DownloadState* state = StateOf(download);
  if (state && !state->failed && !state->cancelled && EndedShort(download)) {
    NIMBRAL_LOG(kLogError) << "Download of \"" << state->file_name
                           << "\" ended before all its data arrived";
    state->failed = true;
  }
  Ended(download);
}

gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer) {
  DownloadState* state = StateOf(download);
  DownloadHandler* handler = state && state->client ? state->client->GetDownloadHandler() : nullptr;
  std::string name = suggested ? suggested : "";
  if (handler) name = handler->GetDownloadFileName(name);
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      "Save File", ParentOf(download), GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
      "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, DownloadFolder().c_str());
  gtk_file_chooser_set_current_name(chooser, name.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gchar* uri = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_uri(chooser) : nullptr;
  gtk_widget_destroy(dialog);
  if (!uri) {
    NIMBRAL_TRACE(kTraceApp) << "Download cancelled by the user";
    if (state) state->cancelled = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  if (state) {
    gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
    gchar* base = path ? g_path_get_basename(path) : g_strdup(name.c_str());
    state->file_name = base;
    state->path = path ? path : "";
    g_free(base);
    g_free(path);
  }
  // The person has confirmed replacing an existing file in the dialog.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

}  // namespace

DownloadSaverGtk::DownloadSaverGtk(WebKitWebContext* context, ClientFinder find_client)
    : context_(context), find_client_(std::move(find_client)) {
  g_signal_connect(context_, "download-started", G_CALLBACK(&DownloadSaverGtk::OnStarted), this);
}

DownloadSaverGtk::~DownloadSaverGtk() { g_signal_handlers_disconnect_by_data(context_, this); }

void DownloadSaverGtk::OnStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  auto* saver = static_cast<DownloadSaverGtk*>(self);
  auto* state = new DownloadState();
  state->client = saver->find_client_(webkit_download_get_web_view(download));
  g_object_set_data_full(G_OBJECT(download), kStateKey, state,
                         [](gpointer data) { delete static_cast<DownloadState*>(data); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(&OnDecideDestination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(&OnFailed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(&OnFinished), nullptr);
}

}  // namespace nimbral
