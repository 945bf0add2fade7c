#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

namespace nimbral {

// Watches the web process of one web view. When it crashes, the view reloads
// its page once; a second crash within a minute shows an error page of ours
// with a Reload button instead of a blank window. While WebKit reports the
// process unresponsive, a dialog over the window offers Wait and Reload (which
// ends the process and loads the page again). UI thread only.
class WebProcessWatchGtk {
 public:
  static constexpr int64_t kCrashWindowMs = 60000;

  // Watches `view` for as long as it lives.
  static void Attach(WebKitWebView* view);

  // The page shown after a second crash; Reload loads `url` again.
  static std::string CrashPageHtml(const std::string& url);

  // True while `view` reloads its page after a crash: the empty title WebKit
  // reports meanwhile is not the page's, so the window keeps the old one.
  static bool KeepsTitle(WebKitWebView* view);

 private:
  explicit WebProcessWatchGtk(WebKitWebView* view) : view_(view) {}
  ~WebProcessWatchGtk();
  static void Destroy(gpointer watch);
  static void OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                           gpointer self);
  static void OnResponsiveChanged(GObject* view, GParamSpec* property, gpointer self);
  static void OnDialogResponse(GtkDialog* dialog, gint response, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  void Crashed(WebKitWebProcessTerminationReason reason);
  void ShowUnresponsiveDialog();
  void CloseDialog();

  WebKitWebView* view_;  // owns this object
  int64_t last_crash_ms_ = -1;
  GtkWidget* dialog_ = nullptr;
  bool keeps_title_ = false;
};

}  // namespace nimbral
