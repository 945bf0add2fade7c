#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

namespace nimbral {

// The login manager (org.freedesktop.login1) on the system bus, which
// honours DBUS_SYSTEM_BUS_ADDRESS. Everything is asynchronous: nothing here
// waits for the bus, so start-up and page loads are never held up. Serves
// sleep (PrepareForSleep) and shutdown (PrepareForShutdown) alike. UI thread.
class LogindClient {
 public:
  LogindClient();
  ~LogindClient();
  LogindClient(const LogindClient&) = delete;
  LogindClient& operator=(const LogindClient&) = delete;

  // Connects to the system bus; `done` learns whether that worked. Signal
  // handlers set before or after connecting are served from then on.
  void Connect(std::function<void(bool connected)> done);
  bool connected() const { return connection_ != nullptr; }

  // Prepare signals: true before the transition, false after it (wake).
  void set_prepare_for_sleep_handler(std::function<void(bool start)> handler);
  void set_prepare_for_shutdown_handler(std::function<void(bool start)> handler);

  // Inhibit(what, who, why, mode); `done` gets the lock's descriptor (closing
  // it releases the lock) or -1 when logind refused or is absent.
  void Inhibit(const std::string& what, const std::string& who, const std::string& why,
               const std::string& mode, std::function<void(int fd)> done);

  // logind's InhibitDelayMaxUSec; `done` gets 0 when it cannot be read.
  void GetInhibitDelayMax(std::function<void(guint64 usec)> done);

 private:
  static void OnBusReady(GObject* source, GAsyncResult* result, gpointer data);
  static void OnSignal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                       const gchar* interface, const gchar* signal, GVariant* parameters,
                       gpointer data);
  void Subscribe();

  GCancellable* cancellable_;
  GDBusConnection* connection_ = nullptr;
  std::vector<guint> subscriptions_;
  std::function<void(bool)> connect_done_;
  std::function<void(bool)> on_prepare_for_sleep_;
  std::function<void(bool)> on_prepare_for_shutdown_;
};

}  // namespace nimbral
