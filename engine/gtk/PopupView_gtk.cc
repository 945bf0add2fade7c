#include "engine/gtk/PopupView_gtk.h"

#include <utility>

#include "engine/PageOpeners.h"
#include "engine/Tasks.h"

namespace nimbral {
namespace {

struct PendingPopup {
  PopupViewGtk::Decide decide;
  gulong handler = 0;
};

void DeletePending(gpointer data, GClosure*) { delete static_cast<PendingPopup*>(data); }

void ForgetOpener(gpointer data, GObject*) {
  PageOpeners::GetInstance()->Forget(GPOINTER_TO_SIZE(data));
}

void OnReadyToShow(WebKitWebView* view, gpointer data) {
  NIMBRAL_REQUIRE_UI_THREAD();
  auto* pending = static_cast<PendingPopup*>(data);
  PopupViewGtk::Decide decide = std::move(pending->decide);
  // Frees `pending`; it is not touched again.
  g_signal_handler_disconnect(view, pending->handler);
  decide(view, PopupViewGtk::ReadFeatures(view));
  g_object_unref(view);  // the reference taken at creation
}

}  // namespace

WebKitWebView* PopupViewGtk::Create(WebKitWebView* parent, Decide decide) {
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(parent));
  g_object_ref_sink(view);
  // What the new window's blank document may be given depends on who opened it.
  const char* opener_url = webkit_web_view_get_uri(parent);
  uint64_t page_id = webkit_web_view_get_page_id(view);
  PageOpeners::GetInstance()->Note(page_id, webkit_web_view_get_page_id(parent),
                                   opener_url ? opener_url : "");
  g_object_weak_ref(G_OBJECT(view), &ForgetOpener, GSIZE_TO_POINTER(page_id));
  auto* pending = new PendingPopup{std::move(decide)};
  pending->handler = g_signal_connect_data(view, "ready-to-show", G_CALLBACK(&OnReadyToShow),
                                           pending, &DeletePending, GConnectFlags(0));
  return view;
}

PopupFeatures PopupViewGtk::ReadFeatures(WebKitWebView* view) {
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
  PopupFeatures features;
  features.menubar_visible = webkit_window_properties_get_menubar_visible(properties);
  features.toolbar_visible = webkit_window_properties_get_toolbar_visible(properties);
  features.statusbar_visible = webkit_window_properties_get_statusbar_visible(properties);
  features.scrollbars_visible = webkit_window_properties_get_scrollbars_visible(properties);
  features.resizable = webkit_window_properties_get_resizable(properties);
  GdkRectangle geometry = {0, 0, 0, 0};
  webkit_window_properties_get_geometry(properties, &geometry);
  // WebKit reports a member the page did not give as 0.
  features.x = geometry.x;
  features.y = geometry.y;
  features.width = geometry.width;
  features.height = geometry.height;
  return features;
}

}  // namespace nimbral
