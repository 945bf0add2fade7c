#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/SingleInstance.h"

namespace nimbral {

// One instance per session through GApplication (G_APPLICATION_HANDLES_OPEN)
// on the session bus. Only the bus is used, not GApplication's command-line
// handling: the host parses its own switches, which GApplication would refuse.
// It is a GtkApplication registered with the session manager, whose
// "query-end" announces a logout.
class SingleInstanceGtk : public SingleInstance {
 public:
  explicit SingleInstanceGtk(std::string application_id);
  ~SingleInstanceGtk() override;

  Role Claim(const std::vector<std::string>& urls, Handlers handlers) override;
  void SetSessionEndHandler(std::function<void()> handler) override;
  void ReleaseSessionEnd() override;

 private:
  static bool SessionBusConfigured();
  static void OnOpen(GApplication* application, GFile** files, gint count, gchar* hint,
                     gpointer data);
  static void OnActivate(GApplication* application, gpointer data);
  static void OnOpenLinks(GSimpleAction* action, GVariant* parameter, gpointer data);
  static void OnQueryEnd(GtkApplication* application, gpointer data);
  static gboolean OnSessionEndDelayOver(gpointer data);
  void HandOver(const std::vector<std::string>& urls);

  std::string application_id_;
  GApplication* application_ = nullptr;
  Handlers handlers_;
  std::function<void()> on_session_end_;
  guint logout_cookie_ = 0;
  guint session_end_delay_ = 0;
};

}  // namespace nimbral
