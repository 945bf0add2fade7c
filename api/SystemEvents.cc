#include "api/SystemEvents.h"

#include "api/BridgeUtil.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "core/UrlScheme.h"
#include "engine/Url.h"

namespace nimbral {
namespace {

const char kSleepEvent[] = "system.sleep";
const char kCommandEvent[] = "app.oncommand";

void RaiseThroughEvents(const char* name, int32_t value, const std::string& data) {
  FireEvent(name, value, MakeString(data));
}

std::unique_ptr<PDSystemListener>& InstanceSlot() {
  static auto* slot = new std::unique_ptr<PDSystemListener>();  // kept until exit
  return *slot;
}

}  // namespace

PDSystemListener* PDSystemListener::GetInstance() {
  std::unique_ptr<PDSystemListener>& slot = InstanceSlot();
  if (!slot) {
    NIMBRAL_TRACE(kTraceApp) << "SystemEvents::SystemEvents";
    slot = std::make_unique<PDSystemListener>(&RaiseThroughEvents);
  }
  return slot.get();
}

void PDSystemListener::ResetForTesting(EventRaiser raiser) {
  InstanceSlot().reset();
  if (raiser) InstanceSlot() = std::make_unique<PDSystemListener>(std::move(raiser));
}

PDSystemListener::PDSystemListener(EventRaiser raiser) : raise_(std::move(raiser)) {
  SetEventHooks(this);
}

PDSystemListener::~PDSystemListener() { SetEventHooks(nullptr); }

void PDSystemListener::StartPowerEvents(std::unique_ptr<PowerMonitor> monitor) {
  power_ = std::move(monitor);
  if (power_) power_->Start(this);
}

void PDSystemListener::OnPowerMonitorReady(bool available) {
  if (!available) {
    // No sleep events for the rest of the process; URLs go on. The monitor is
    // kept (it is the caller) but no longer used.
    NIMBRAL_TRACE(kTraceApp) << "PDSystemListener unable to register";
    power_available_ = false;
    return;
  }
  power_available_ = true;
  power_->HoldSleepDelay();
}

void PDSystemListener::OnPrepareForSleep(bool going_to_sleep) {
  if (!power_available_) return;
  if (going_to_sleep) {
    // A second notice before the page answered replaces the first: one lock,
    // one acknowledgement.
    sleep_pending_ = true;
    raise_(kSleepEvent, 1, std::string());
    return;
  }
  // An unanswered lock is stale after wake (logind went ahead without it).
  sleep_pending_ = false;
  power_->ReleaseSleepDelay();
  power_->HoldSleepDelay();
  raise_(kSleepEvent, 0, std::string());
}

void PDSystemListener::ReadyToSleep() {
  if (!sleep_pending_) return;
  sleep_pending_ = false;
  if (power_available_) power_->ReleaseSleepDelay();
}

void PDSystemListener::OnUrlEvent(const std::string& url) {
  if (url.empty()) {
    NIMBRAL_TRACE(kTraceApp) << "ulo: url - the string is missing";
    return;
  }
  // Only the scheme is judged: the rest is the link's data, handed to the
  // page exactly as it came (markup, line breaks and all).
  const std::string scheme = LeadingScheme(url);
  if (scheme.empty()) {
    NIMBRAL_TRACE(kTraceApp) << "ulo: url - the 'ulo' protocol is missing: " << UrlForLog(url);
    return;
  }
  if (AsciiLower(scheme) != "ulo") {
    NIMBRAL_TRACE(kTraceApp) << "ulo: url - incorrect protocol: " << scheme;
    return;
  }
  if (!ready_for_url_events_) {
    url_event_queue_.push_back(url);
    return;
  }
  raise_(kCommandEvent, 0, url);
}

void PDSystemListener::ScriptIsReadyForEvents() {
  ready_for_url_events_ = true;
  std::deque<std::string> queued;
  queued.swap(url_event_queue_);
  for (const std::string& url : queued) OnUrlEvent(url);
}

}  // namespace nimbral
