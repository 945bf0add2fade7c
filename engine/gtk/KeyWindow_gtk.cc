#include <gtk/gtk.h>

#include "engine/KeyWindow.h"
#include "engine/gtk/HostWindow_gtk.h"

namespace nimbral {

WindowHandle GetKeyWindowHandle() {
  WindowHandle key = kNullWindowHandle;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (!gtk_window_is_active(window)) continue;
    WindowHandle handle = reinterpret_cast<WindowHandle>(window);
    if (HostWindowGtk::FromHandle(handle)) key = handle;
    break;
  }
  g_list_free(toplevels);
  return key;
}

}  // namespace nimbral
