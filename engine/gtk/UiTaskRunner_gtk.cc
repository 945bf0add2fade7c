#include "engine/gtk/UiTaskRunner_gtk.h"

#include <glib.h>

namespace nimbral {
namespace {

gboolean RunOnce(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void DeleteTask(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

UiTaskRunnerGtk::UiTaskRunnerGtk() : ui_thread_(std::this_thread::get_id()) {}

bool UiTaskRunnerGtk::PostTask(Task task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, RunOnce, new Task(std::move(task)), DeleteTask);
  return true;
}

bool UiTaskRunnerGtk::PostDelayedTask(Task task, int64_t delay_ms) {
  if (delay_ms <= 0) return PostTask(std::move(task));
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay_ms), RunOnce,
                     new Task(std::move(task)), DeleteTask);
  return true;
}

bool UiTaskRunnerGtk::RunsTasksOnCurrentThread() const {
  return std::this_thread::get_id() == ui_thread_;
}

}  // namespace nimbral
