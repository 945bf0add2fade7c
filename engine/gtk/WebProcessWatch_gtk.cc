#include "engine/gtk/WebProcessWatch_gtk.h"

#include <cstdio>

#include "core/Log.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

constexpr char kWatchKey[] = "nimbral-web-process-watch";
constexpr int kResponseReload = 1;
constexpr int kResponseWait = 2;

const char* ReasonText(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    default:
      return "was ended";
  }
}

// A JavaScript string literal that is also safe inside HTML: everything but
// letters and digits is escaped.
std::string ScriptLiteral(const std::string& text) {
  std::string out = "\"";
  char escape[8];
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out.push_back(static_cast<char>(c));
    } else {
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  return out + "\"";
}

int64_t NowMs() { return g_get_monotonic_time() / 1000; }

}  // namespace

void WebProcessWatchGtk::Attach(WebKitWebView* view) {
  if (g_object_get_data(G_OBJECT(view), kWatchKey)) return;
  auto* watch = new WebProcessWatchGtk(view);
  g_object_set_data_full(G_OBJECT(view), kWatchKey, watch, &WebProcessWatchGtk::Destroy);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&WebProcessWatchGtk::OnTerminated),
                   watch);
  g_signal_connect(view, "load-changed", G_CALLBACK(&WebProcessWatchGtk::OnLoadChanged), watch);
  g_signal_connect(view, "notify::is-web-process-responsive",
                   G_CALLBACK(&WebProcessWatchGtk::OnResponsiveChanged), watch);
}

void WebProcessWatchGtk::Destroy(gpointer watch) { delete static_cast<WebProcessWatchGtk*>(watch); }

WebProcessWatchGtk::~WebProcessWatchGtk() { CloseDialog(); }

bool WebProcessWatchGtk::KeepsTitle(WebKitWebView* view) {
  auto* watch = static_cast<WebProcessWatchGtk*>(g_object_get_data(G_OBJECT(view), kWatchKey));
  return watch && watch->keeps_title_;
}

void WebProcessWatchGtk::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<WebProcessWatchGtk*>(self)->keeps_title_ = false;
}

std::string WebProcessWatchGtk::CrashPageHtml(const std::string& url) {
  // The look of the offline page, inline: the page's own origin may not load
  // the host's resources. The URL reaches the page only as an escaped script
  // literal.
  return "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<title>Page stopped working</title><style>"
         "html, body { height: 100%; margin: 0; }"
         "body { display: flex; align-items: center; justify-content: center;"
         " font-family: \"DejaVu Sans\", sans-serif; color: #23313f; background: #e9eef3; }"
         ".panel { max-width: 28em; padding: 2em 2.5em; text-align: center;"
         " background: rgba(255, 255, 255, 0.92); border-radius: 10px;"
         " box-shadow: 0 2px 12px rgba(0, 0, 0, 0.15); }"
         "h1 { font-size: 1.4em; margin-top: 0; }"
         "button { font-size: 1em; padding: 0.5em 1.6em; border: none; border-radius: 5px;"
         " color: #fff; background: #2f6fb0; cursor: pointer; }"
         "button:hover { background: #255a90; }"
         "</style></head><body><main class=\"panel\">"
         "<h1>This page stopped working</h1>"
         "<p>It stopped twice within a minute, so it was not reloaded again.</p>"
         "<button id=\"reload\" type=\"button\" autofocus>Reload</button></main><script>"
         "document.getElementById('reload').onclick = function () { location.replace(" +
         ScriptLiteral(url) + ") };</script></body></html>";
}

void WebProcessWatchGtk::OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                      gpointer self) {
  static_cast<WebProcessWatchGtk*>(self)->Crashed(reason);
}

void WebProcessWatchGtk::Crashed(WebKitWebProcessTerminationReason reason) {
  CloseDialog();
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // our own Reload
  const char* uri = webkit_web_view_get_uri(view_);
  std::string url = uri ? uri : "";
  int64_t now = NowMs();
  bool again = last_crash_ms_ >= 0 && now - last_crash_ms_ < kCrashWindowMs;
  last_crash_ms_ = now;
  if (again) {
    NIMBRAL_LOG(kLogError) << "WebProcessWatch: the web process of " << UrlForLog(url) << " "
                           << ReasonText(reason) << " again within a minute; showing an error page";
    std::string page = CrashPageHtml(url);
    webkit_web_view_load_alternate_html(view_, page.c_str(), url.c_str(), nullptr);
    return;
  }
  NIMBRAL_LOG(kLogError) << "WebProcessWatch: the web process of " << UrlForLog(url) << " "
                         << ReasonText(reason) << "; reloading the page";
  if (url.empty()) return;
  keeps_title_ = true;
  webkit_web_view_load_uri(view_, url.c_str());
}

void WebProcessWatchGtk::OnResponsiveChanged(GObject* view, GParamSpec* property, gpointer self) {
  auto* watch = static_cast<WebProcessWatchGtk*>(self);
  if (webkit_web_view_get_is_web_process_responsive(watch->view_)) {
    watch->CloseDialog();
  } else {
    watch->ShowUnresponsiveDialog();
  }
}

void WebProcessWatchGtk::ShowUnresponsiveDialog() {
  if (dialog_) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  dialog_ = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                   GTK_BUTTONS_NONE, "The page is not responding");
  gtk_window_set_title(GTK_WINDOW(dialog_), "The page is not responding");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_),
                                           "You can wait for it to respond, or reload it.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog_), "_Wait", kResponseWait, "_Reload", kResponseReload,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), kResponseWait);
  g_signal_connect(dialog_, "response", G_CALLBACK(&WebProcessWatchGtk::OnDialogResponse), this);
  g_signal_connect(dialog_, "destroy", G_CALLBACK(gtk_widget_destroyed), &dialog_);
  gtk_widget_show(dialog_);
}

void WebProcessWatchGtk::OnDialogResponse(GtkDialog* dialog, gint response, gpointer self) {
  auto* watch = static_cast<WebProcessWatchGtk*>(self);
  watch->CloseDialog();
  if (response != kResponseReload) return;
  NIMBRAL_LOG(kLogWarning) << "WebProcessWatch: ending the unresponsive web process of "
                           << UrlForLog(webkit_web_view_get_uri(watch->view_)
                                            ? webkit_web_view_get_uri(watch->view_)
                                            : "")
                           << " and reloading";
  webkit_web_view_terminate_web_process(watch->view_);
  webkit_web_view_reload(watch->view_);
}

void WebProcessWatchGtk::CloseDialog() {
  if (dialog_) gtk_widget_destroy(dialog_);  // clears dialog_ through "destroy"
  dialog_ = nullptr;
}

}  // namespace nimbral
