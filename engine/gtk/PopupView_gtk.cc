#include "engine/gtk/PopupView_gtk.h"

#include <memory>
#include <utility>

#include "core/NimbralSwitches.h"
#include "engine/PageOpeners.h"
#include "engine/Tasks.h"

namespace nimbral {
namespace {

struct RequestedGeometry {
  bool closed = false;  // WebKit has given the page's own numbers, if any
  GdkRectangle rect = {0, 0, 0, 0};
};

struct PendingPopup {
  PopupViewGtk::Decide decide;
  gulong handler = 0;
  WebKitWindowProperties* properties = nullptr;  // the view's; lives as long as it
  gulong geometry_handler = 0;
  // The geometry the page asked for (see OnGeometryNotify).
  std::shared_ptr<RequestedGeometry> requested = std::make_shared<RequestedGeometry>();
};

void DeletePending(gpointer data, GClosure*) {
  auto* pending = static_cast<PendingPopup*>(data);
  if (pending->geometry_handler) {
    g_signal_handler_disconnect(pending->properties, pending->geometry_handler);
  }
  delete pending;
}

// WebKit may set the geometry twice before the view is ready to show: right
// after "create" returned, in the same turn of the main loop, the page's own
// numbers from the window features (web coordinates: the page means the
// primary screen's top-left corner as origin) when it gave any; later, from
// the web process, the frame WebKit made of them, in root-window coordinates
// and pulled into the available area of the screen it has in mind. Only the
// first is what the page asked for: what comes after the next turn is not.
void OnGeometryNotify(WebKitWindowProperties* properties, GParamSpec*, gpointer data) {
  auto* pending = static_cast<PendingPopup*>(data);
  if (pending->requested->closed) return;
  webkit_window_properties_get_geometry(properties, &pending->requested->rect);
  pending->requested->closed = true;
}

gboolean CloseRequestedGeometry(gpointer data) {
  static_cast<std::shared_ptr<RequestedGeometry>*>(data)->get()->closed = true;
  return G_SOURCE_REMOVE;
}

void DeleteRequestedGeometry(gpointer data) {
  delete static_cast<std::shared_ptr<RequestedGeometry>*>(data);
}

void ForgetOpener(gpointer data, GObject*) {
  PageOpeners::GetInstance()->Forget(GPOINTER_TO_SIZE(data));
}

void OnReadyToShow(WebKitWebView* view, gpointer data) {
  NIMBRAL_REQUIRE_UI_THREAD();
  auto* pending = static_cast<PendingPopup*>(data);
  PopupViewGtk::Decide decide = std::move(pending->decide);
  PopupFeatures features = PopupViewGtk::ReadFeatures(view);
  const GdkRectangle& asked = pending->requested->rect;
  NIMBRAL_TRACE(kTraceApp) << "PopupView: WebKit's frame " << features.x << "," << features.y << " "
                           << features.width << "x" << features.height << ", asked for " << asked.x
                           << "," << asked.y << " " << asked.width << "x" << asked.height;
  features.x = asked.x;
  features.y = asked.y;
  features.width = asked.width;
  features.height = asked.height;
  // Frees `pending`; it is not touched again.
  g_signal_handler_disconnect(view, pending->handler);
  decide(view, features);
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
  pending->properties = webkit_web_view_get_window_properties(view);
  pending->geometry_handler = g_signal_connect(pending->properties, "notify::geometry",
                                               G_CALLBACK(&OnGeometryNotify), pending);
  // Before anything the web process sends after this "create" is dispatched.
  g_idle_add_full(G_PRIORITY_HIGH, &CloseRequestedGeometry,
                  new std::shared_ptr<RequestedGeometry>(pending->requested),
                  &DeleteRequestedGeometry);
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
