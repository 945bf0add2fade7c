#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "engine/Client.h"

namespace nimbral {

// The web view of a window that a page opens. WebKit applies the page's
// window features to the new view only after the "create" signal returned;
// they are known once the view is "ready-to-show", which comes before the
// view's first navigation. So the view is created at once and the decision
// about it waits until then.
class PopupViewGtk {
 public:
  // Receives the view and its features. To keep the view, take a reference
  // (or put it into a container); otherwise destroy it.
  using Decide = std::function<void(WebKitWebView* view, const PopupFeatures& features)>;

  // A view related to `parent`: it shares the parent's web process, settings
  // and content manager, so the page's opener link works. `decide` runs once,
  // when the view is ready to show.
  static WebKitWebView* Create(WebKitWebView* parent, Decide decide);

  static PopupFeatures ReadFeatures(WebKitWebView* view);
};

}  // namespace nimbral
