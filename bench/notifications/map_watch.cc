// Prints "map SECONDS NAME" (wall clock) for every top-level window the X
// server maps, so the benchmark can time the toast window's appearance.
#include <X11/Xlib.h>
#include <sys/time.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify) continue;
    timeval now;
    gettimeofday(&now, nullptr);
    char* name = nullptr;
    XFetchName(display, event.xmap.window, &name);
    std::printf("map %ld.%06ld %s\n", static_cast<long>(now.tv_sec), static_cast<long>(now.tv_usec),
                name ? name : "");
    std::fflush(stdout);
    if (name) XFree(name);
  }
}
