#pragma once

#include <gtk/gtk.h>

#include "platform/SessionEnd.h"

namespace nimbral {

// The single instance and the session manager's logout through a
// GtkApplication registered on the session bus. The application is never
// run: the host's own loop serves its bus calls. UI thread.
class ApplicationSessionGtk : public ApplicationSession {
 public:
  ApplicationSessionGtk(const std::string& application_id, SessionHandlers handlers);
  ~ApplicationSessionGtk() override;

  bool RegisterPrimaryInstance() override;
  void ReleaseSessionEnd() override;

 private:
  static void OnActivate(GApplication* application, gpointer self);
  static void OnQueryEnd(GtkApplication* application, gpointer self);
  static gboolean OnEndDelayOver(gpointer self);

  std::string application_id_;
  SessionHandlers handlers_;
  GtkApplication* application_ = nullptr;
  guint logout_cookie_ = 0;
  guint end_delay_source_ = 0;
};

}  // namespace nimbral
