#pragma once

#include <gio/gio.h>

#include <string>

#include "platform/SingleInstance.h"

namespace nimbral {

// One instance per session through GApplication (G_APPLICATION_HANDLES_OPEN)
// on the session bus. Only the bus is used, not GApplication's command-line
// handling: the host parses its own switches, which GApplication would refuse.
class SingleInstanceGtk : public SingleInstance {
 public:
  explicit SingleInstanceGtk(std::string application_id);
  ~SingleInstanceGtk() override;

  Role Claim(const std::vector<std::string>& urls, Handlers handlers) override;

 private:
  static bool SessionBusConfigured();
  static void OnOpen(GApplication* application, GFile** files, gint count, gchar* hint,
                     gpointer data);
  static void OnActivate(GApplication* application, gpointer data);
  void HandOver(const std::vector<std::string>& urls);

  std::string application_id_;
  GApplication* application_ = nullptr;
  Handlers handlers_;
};

}  // namespace nimbral
