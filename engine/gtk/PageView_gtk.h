#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>

namespace nimbral {

// The view that shows page `page_id` among the top-level windows, or nullptr;
// `window` (when given) receives the top-level window that holds it.
WebKitWebView* FindPageView(uint64_t page_id, GtkWindow** window = nullptr);

}  // namespace nimbral
