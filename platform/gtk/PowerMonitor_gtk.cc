#include <unistd.h>

#include <memory>

#include "core/AppConfig.h"
#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "platform/PowerMonitor.h"
#include "platform/gtk/Logind_gtk.h"

namespace nimbral {
namespace {

const char kWhy[] = "Lets the conversation service sign off before the computer sleeps";

// Sleep notifications and the sleep delay lock from logind. The first lock is
// also the test of whether logind is there.
class PowerMonitorGtk : public PowerMonitor {
 public:
  ~PowerMonitorGtk() override { CloseLock(); }

  void Start(Observer* observer) override {
    observer_ = observer;
    logind_.set_prepare_for_sleep_handler(
        [this](bool start) { observer_->OnPrepareForSleep(start); });
    logind_.Connect([this](bool connected) {
      if (!connected) return observer_->OnPowerMonitorReady(false);
      TakeLock([this](bool taken) { observer_->OnPowerMonitorReady(taken); });
    });
  }

  void HoldSleepDelay() override {
    release_when_taken_ = false;
    if (fd_ >= 0 || taking_ || !logind_.connected()) return;
    TakeLock(nullptr);
  }

  void ReleaseSleepDelay() override {
    if (taking_) release_when_taken_ = true;
    CloseLock();
  }

 private:
  void TakeLock(std::function<void(bool)> done) {
    taking_ = true;
    const AppConfig* config = AppConfig::GetInstance();
    const std::string who = config && !config->name().empty() ? config->name() : "Nimbral";
    logind_.Inhibit("sleep", who, kWhy, "delay", [this, done](int fd) {
      taking_ = false;
      const bool granted = fd >= 0;
      if (fd >= 0 && release_when_taken_) {
        close(fd);
        fd = -1;
        release_when_taken_ = false;
      } else if (fd >= 0) {
        CloseLock();
        fd_ = fd;
        NIMBRAL_TRACE(kTraceApp) << "PowerMonitor: holding a sleep delay lock";
      }
      if (done) done(granted);
    });
  }

  void CloseLock() {
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
    NIMBRAL_TRACE(kTraceApp) << "PowerMonitor: sleep delay lock released";
  }

  LogindClient logind_;
  Observer* observer_ = nullptr;
  int fd_ = -1;
  bool taking_ = false;
  bool release_when_taken_ = false;
};

}  // namespace

std::unique_ptr<PowerMonitor> CreatePowerMonitor() { return std::make_unique<PowerMonitorGtk>(); }

}  // namespace nimbral
