// Draws a model menu of N items into a GtkMenu through the menu view, then
// marks a radio group by tag, then empties it, each followed by the redraw;
// prints the times for N and 4N. A linear path takes about 4 times as long
// at 4N, a quadratic one about 16 times.

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Menu.h"
#include "platform/gtk/MenuView_gtk.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void Settle() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

struct Times {
  double fill, radio, empty;
};

Times Run(int count) {
  auto menu = nimbral::Menu::Create();
  GtkWidget* shell = gtk_menu_new();
  g_object_ref_sink(shell);
  auto* view = nimbral::MenuViewGtk::Attach(GTK_MENU_SHELL(shell), menu, nullptr);
  std::vector<std::shared_ptr<nimbral::MenuItem>> items;
  for (int i = 0; i < count; ++i) {
    items.push_back(nimbral::MenuItem::Create("item " + std::to_string(i)));
    items.back()->set_tag(i + 1);
  }
  Times times;
  auto start = Clock::now();
  menu->InsertItems(items, -1);
  view->RedrawIfChanged();
  Settle();
  times.fill = Seconds(start);
  start = Clock::now();
  nimbral::UpdateRadioGroupByTag(*menu, 1, count, count / 2);
  view->RedrawIfChanged();
  Settle();
  times.radio = Seconds(start);
  start = Clock::now();
  menu->RemoveAll();
  view->RedrawIfChanged();
  Settle();
  times.empty = Seconds(start);
  gtk_widget_destroy(shell);
  g_object_unref(shell);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "menus_bench: no display\n");
    return 77;
  }
  int count = argc > 1 ? std::atoi(argv[1]) : 15000;
  Times small = Run(count);
  Times large = Run(count * 4);
  std::printf("%-8s %10s %10s %8s\n", "step", "N", "4N", "ratio");
  std::printf("%-8s %9.3fs %9.3fs %8.1f\n", "fill", small.fill, large.fill,
              large.fill / small.fill);
  std::printf("%-8s %9.3fs %9.3fs %8.1f\n", "radio", small.radio, large.radio,
              large.radio / small.radio);
  std::printf("%-8s %9.3fs %9.3fs %8.1f\n", "empty", small.empty, large.empty,
              large.empty / small.empty);
  return 0;
}
