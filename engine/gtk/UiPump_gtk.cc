#include "engine/gtk/UiPump_gtk.h"

#include <glib.h>

namespace nimbral {

void PumpMainLoopGtk(int timeout_ms, const std::function<bool()>& done) {
  // A short tick wakes the loop so that `done` and the deadline are looked at
  // even when nothing else happens.
  constexpr guint kTickMs = 10;
  guint tick = g_timeout_add(
      kTickMs, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(timeout_ms) * 1000;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
}

}  // namespace nimbral
