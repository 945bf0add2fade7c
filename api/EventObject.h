#pragma once

#include <map>
#include <memory>
#include <vector>

#include "api/CefV8Callback.h"
#include "api/ListenerList.h"
#include "bridge/host/CefV8.h"

namespace nimbral {

// Result bits of a listener and of a dispatch.
enum EventResult : int32_t {
  kEventHandled = 1,    // collected into the overall result
  kEventStop = 2,       // no further listener is called
  kEventReturnNow = 4,  // the listener's whole result is the overall result
  kEventDeferred = 8,   // raised off the UI thread: dispatched later
};

// Through this native code raises events to page listeners.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual int32_t Fire(const char* name) = 0;
  virtual int32_t Fire(const char* name, int32_t value, const CefString& data) = 0;
};

// Raise an event through the sink in the slot; 0 (and nothing else) while the
// slot is empty, that is before any page has registered a listener.
int32_t FireEvent(const char* name);
int32_t FireEvent(const char* name, int32_t value, const CefString& data);

// What the events object switches in the system-events listener. The default
// does nothing; the system-events listener installs itself.
class EventHooks {
 public:
  virtual ~EventHooks() = default;
  // "system.trackInfo" got its first listener (true) or lost its last (false).
  virtual void SetTrackInfoEnabled(bool enabled) {}
  // "app.oncommand" got its first listener: queued URL events may be delivered.
  virtual void ScriptIsReadyForEvents() {}
};
void SetEventHooks(EventHooks* hooks);  // not owned; nullptr restores the default

// The process-wide registry of page listeners and the sink behind app.events.
class EventManager : public EventSink {
 public:
  static EventManager* GetInstance();

  int32_t Fire(const char* name) override;
  int32_t Fire(const char* name, int32_t value, const CefString& data) override;

  // Calls the listeners of `name` in order with `arguments`; the overall result.
  int32_t Dispatch(const CefString& name, const CefV8ValueList& arguments);
  void Register(const CefString& name, CefRefPtr<CefV8Value> function);
  void Unregister(const CefString& name, CefRefPtr<CefV8Value> function);

  size_t listener_count(const CefString& name) const;
  // Empties the registry and the sink slot, and forgets the "appcmd" delivery.
  static void ResetForTesting();

 private:
  EventManager() = default;
  void OnFirstListener(const CefString& name);
  // The end of the run of listeners from `first` on that one page can run in
  // one exchange (at least first + 1).
  static size_t RunEnd(const std::vector<std::shared_ptr<CefV8Callback>>& listeners, size_t first);
  // The page function of a listener that can run in such a run, or nullptr.
  static const V8RemoteObject* BatchableFunction(const CefV8Callback& callback);
  // Calls listeners [first, end); `results` gets the result of each one called.
  static void CallListenerRun(const std::vector<std::shared_ptr<CefV8Callback>>& listeners,
                              size_t first, size_t end, const CefV8ValueList& arguments,
                              std::vector<int32_t>* results);

  std::map<CefString, ListenerList> listeners_;
};

// Creates app.events for one context: a fresh handler, the three functions.
CefRefPtr<CefV8Value> CreateEventObject();

}  // namespace nimbral
