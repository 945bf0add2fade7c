#include <webkit2/webkit2.h>

#include <string>
#include <utility>

#include "engine/BrowserCommands.h"
#include "engine/gtk/Browser_gtk.h"

namespace nimbral {
namespace {

const char* EditingCommandOf(BrowserCommand command) {
  switch (command) {
    case BrowserCommand::kUndo:
      return "Undo";
    case BrowserCommand::kRedo:
      return "Redo";
    case BrowserCommand::kCut:
      return WEBKIT_EDITING_COMMAND_CUT;
    case BrowserCommand::kCopy:
      return WEBKIT_EDITING_COMMAND_COPY;
    case BrowserCommand::kPaste:
      return WEBKIT_EDITING_COMMAND_PASTE;
    case BrowserCommand::kDelete:
      return "Delete";
    case BrowserCommand::kSelectAll:
      return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default:
      return nullptr;
  }
}

// A window that shows a page's source as plain text.
void ShowSourceWindow(const std::string& url, const std::string& source, GtkWindow* parent) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  std::string title = "Source of " + url;
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(window), parent);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  GtkWidget* text = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(text), FALSE);
  gtk_text_view_set_monospace(GTK_TEXT_VIEW(text), TRUE);
  // Shown as text, never parsed: the buffer takes valid UTF-8 only.
  gchar* valid = g_utf8_make_valid(source.data(), static_cast<gssize>(source.size()));
  std::string shown = valid;
  g_free(valid);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text)), shown.c_str(),
                           static_cast<gint>(shown.size()));
  gtk_container_add(GTK_CONTAINER(scrolled), text);
  gtk_container_add(GTK_CONTAINER(window), scrolled);
  // Ctrl+W and Escape close it, as they close other viewer windows.
  GtkAccelGroup* accel_group = gtk_accel_group_new();
  const std::pair<guint, GdkModifierType> close_keys[] = {
      {GDK_KEY_w, GDK_CONTROL_MASK}, {GDK_KEY_Escape, static_cast<GdkModifierType>(0)}};
  for (const auto& key : close_keys) {
    GClosure* close = g_cclosure_new_swap(G_CALLBACK(+[](GtkWidget* source_window) -> gboolean {
                                            gtk_widget_destroy(source_window);
                                            return TRUE;
                                          }),
                                          window, nullptr);
    gtk_accel_group_connect(accel_group, key.first, key.second, GTK_ACCEL_VISIBLE, close);
  }
  gtk_window_add_accel_group(GTK_WINDOW(window), accel_group);
  g_object_unref(accel_group);
  gtk_widget_show_all(window);
}

struct SourceRequest {
  std::string url;
  GtkWidget* view;  // referenced while the request runs
};

void OnSourceData(GObject* resource, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<SourceRequest*>(data);
  gsize length = 0;
  guchar* bytes =
      webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(resource), result, &length, nullptr);
  if (bytes) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(request->view);
    ShowSourceWindow(request->url, std::string(reinterpret_cast<char*>(bytes), length),
                     GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
    g_free(bytes);
  }
  g_object_unref(request->view);
  delete request;
}

void ViewSource(WebKitWebView* view) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  if (!resource) return;
  const char* uri = webkit_web_resource_get_uri(resource);
  auto* request = new SourceRequest{uri ? uri : "", GTK_WIDGET(g_object_ref(view))};
  webkit_web_resource_get_data(resource, nullptr, &OnSourceData, request);
}

void Print(WebKitWebView* view) {
  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  webkit_print_operation_run_dialog(operation,
                                    GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  g_object_unref(operation);
}

class BrowserCommandsGtk : public BrowserCommandRunner {
 public:
  bool Run(Browser& browser, BrowserCommand command) override {
    auto* gtk_browser = dynamic_cast<BrowserGtk*>(&browser);
    WebKitWebView* view = gtk_browser ? gtk_browser->view() : nullptr;
    if (!view) return false;
    if (const char* editing = EditingCommandOf(command)) {
      webkit_web_view_execute_editing_command(view, editing);
      return true;
    }
    switch (command) {
      case BrowserCommand::kPrint:
        Print(view);
        return true;
      case BrowserCommand::kViewSource:
        ViewSource(view);
        return true;
      case BrowserCommand::kGoBack:
        webkit_web_view_go_back(view);
        return true;
      case BrowserCommand::kGoForward:
        webkit_web_view_go_forward(view);
        return true;
      case BrowserCommand::kStopLoad:
        webkit_web_view_stop_loading(view);
        return true;
      case BrowserCommand::kReload:
        webkit_web_view_reload(view);
        return true;
      case BrowserCommand::kReloadIgnoreCache:
        webkit_web_view_reload_bypass_cache(view);
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

std::unique_ptr<BrowserCommandRunner> CreateBrowserCommands() {
  return std::make_unique<BrowserCommandsGtk>();
}

}  // namespace nimbral
