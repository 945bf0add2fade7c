#pragma once

#include <gtk/gtk.h>

namespace nimbral {

// Makes `window` a toast window: no decorations, never takes the keyboard
// focus, stays above other windows and out of the taskbar and pager, and keeps
// its bottom-right corner at the bottom-right of the primary monitor's work
// area whatever size it is given.
void ConfigureToastWindow(GtkWindow* window);

// Gives the toast window its size and shows it (without focusing it), or hides
// it for 0 x 0.
void SetToastWindowSize(GtkWindow* window, int width, int height);

}  // namespace nimbral
