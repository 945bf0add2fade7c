/*
 * Keeps the process-wide registry of page event listeners and the app.events script object that
 * fires, registers and unregisters them. Native code raises events with FireEvent, which goes
 * through the sink slot; Register puts the EventManager in that slot when the registry is empty.
 * Fire runs Dispatch on the UI thread, or posts it there. Dispatch walks a snapshot of the event's
 * listeners, batches consecutive listeners of one page into a single remote call, and combines
 * their result bits. The first listener of "system.trackInfo" or "app.oncommand" switches on the
 * matching hook.
 */
#include "api/EventObject.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "api/ScriptBinding.h"
#include "core/CommandLine.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"

namespace nimbral {
namespace {

const char kTrackInfoEvent[] = "system.trackInfo";
const char kCommandEvent[] = "app.oncommand";

// Only ResetForTesting sets the slot back to null; Unregister leaves it set even when the registry
// becomes empty.
EventSink* g_sink = nullptr;  // the slot; filled at the first registration
// Makes sure the "appcmd" switch is fired at most once until ResetForTesting, even when
// app.oncommand loses all its listeners and later gets a first one again.
bool g_appcmd_delivered = false;

EventHooks g_default_hooks;
// Never null, because SetEventHooks substitutes the do-nothing default for nullptr.
EventHooks* g_hooks = &g_default_hooks;

std::string Hex8(int32_t value) {
  char text[9];
  // Casting to unsigned first makes negative results print as their 32-bit pattern; for example,
  // -1 prints as "FFFFFFFF".
  std::snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(value));
  return text;
}

// Runs a raise on the UI thread; from elsewhere it is posted there and 8 returned.
template <typename Raise>
int32_t OnUiThread(Raise raise) {
  // On the UI thread the caller gets the dispatch result. Off that thread the posted run's result
  // is dropped and the caller only gets kEventDeferred.
  if (CurrentlyOn(ThreadId::kUI)) return raise();
  PostTask(ThreadId::kUI, [raise]() { raise(); });
  return kEventDeferred;
}

// The "app.oncommand" first-registration step, on the UI thread.
void DeliverStartupCommand() {
  if (!g_appcmd_delivered) {
    g_appcmd_delivered = true;
    const CommandLine& line = CommandLine::ForCurrentProcess();
    // The switch value is fired with value 0. FireEvent reaches the manager here, because Register
    // filled the slot before it posted this task.
    if (line.HasSwitch("appcmd")) {
      FireEvent(kCommandEvent, 0, MakeString(line.GetSwitchValue("appcmd")));
    }
  }
  // This hook runs on every posted delivery, not only the first, so it is told each time
  // app.oncommand gets a first listener.
  g_hooks->ScriptIsReadyForEvents();
}

// (name, function) or (array of names, function).
template <typename Apply>
void ForEachName(ScriptCall& call, Apply apply) {
  const CefRefPtr<CefV8Value>& names = call[0];
  const CefRefPtr<CefV8Value>& function = call[1];
  // In the array form, each element that is not a string calls Throw, and the loop still goes on
  // to apply the remaining string elements.
  if (names->IsArray() && function->IsFunction()) {
    int length = names->GetArrayLength();
    for (int i = 0; i < length; ++i) {
      CefRefPtr<CefV8Value> element = names->GetValue(i);
      if (element && element->IsString()) {
        apply(element->GetStringValue(), function);
      } else {
        call.Throw(kInvalidArrayElementType);
      }
    }
    return;
  }
  // Apart from the array form, only a string name paired with a function is accepted; anything
  // else throws kInvalidArgumentType.
  if (!names->IsString() || !function->IsFunction()) return call.Throw(kInvalidArgumentType);
  apply(names->GetStringValue(), function);
}

// app.events: fire, register, unregister. Holds no state.
using EventMember = ScriptMember<NoState>;
constexpr EventMember kEventMembers[] = {
    EventMember::Function("fire", AtLeast(1, ArgType::kString),
                          [](NoState&, ScriptCall& call) {
                            // Listeners receive the whole argument list with the event name first,
                            // which matches the lists that Fire builds.
                            EventManager::GetInstance()->Dispatch(call[0]->GetStringValue(),
                                                                  call.arguments);
                          }),
    EventMember::Function("register", Exactly(ArgType::kAny, ArgType::kAny),
                          [](NoState&, ScriptCall& call) {
                            ForEachName(call, [](const CefString& event, CefRefPtr<CefV8Value> fn) {
                              EventManager::GetInstance()->Register(event, fn);
                            });
                          }),
    EventMember::Function("unregister", Exactly(ArgType::kAny, ArgType::kAny),
                          [](NoState&, ScriptCall& call) {
                            ForEachName(call, [](const CefString& event, CefRefPtr<CefV8Value> fn) {
                              EventManager::GetInstance()->Unregister(event, fn);
                            });
                          }),
};
static_assert(IsSortedTable(kEventMembers), "sorted by name");

}  // namespace

// While the slot is empty the event is dropped and 0 is returned; nothing is queued to be
// delivered later.
int32_t FireEvent(const char* name) { return g_sink ? g_sink->Fire(name) : 0; }

int32_t FireEvent(const char* name, int32_t value, const CefString& data) {
  return g_sink ? g_sink->Fire(name, value, data) : 0;
}

void SetEventHooks(EventHooks* hooks) { g_hooks = hooks ? hooks : &g_default_hooks; }

EventManager* EventManager::GetInstance() {
  static EventManager* instance = new EventManager();  // kept until exit
  return instance;
}

void EventManager::ResetForTesting() {
  GetInstance()->listeners_.clear();
  // Clearing the slot makes FireEvent return 0 again until the next registration.
  g_sink = nullptr;
  g_appcmd_delivered = false;
}

int32_t EventManager::Fire(const char* name) {
  return OnUiThread([name]() {
    // Listeners receive the event name as their first argument.
    return GetInstance()->Dispatch(MakeString(name), {CefV8Value::CreateString(MakeString(name))});
  });
}

int32_t EventManager::Fire(const char* name, int32_t value, const CefString& data) {
  return OnUiThread([name, value, data]() {
    return GetInstance()->Dispatch(
        MakeString(name), {CefV8Value::CreateString(MakeString(name)), CefV8Value::CreateInt(value),
                           CefV8Value::CreateString(data)});
  });
}

int32_t EventManager::Dispatch(const CefString& name, const CefV8ValueList& arguments) {
  const std::string quoted = "'" + ToUtf8(name) + "'";
  NIMBRAL_TRACE(kTraceApp) << "Firing event " << quoted;
  auto found = listeners_.find(name);
  // An event with no listeners gives an overall result of 0.
  if (found == listeners_.end()) return 0;
  // A listener may register or unregister listeners of this very event: walk a
  // copy, so the live list can change safely underneath.
  std::vector<std::shared_ptr<CefV8Callback>> snapshot = found->second.Snapshot();
  int32_t overall = 0;
  std::vector<int32_t> results;
  for (size_t first = 0; first < snapshot.size();) {
    // Consecutive listeners of one page run in one exchange with it.
    size_t end = RunEnd(snapshot, first);
    results.clear();
    CallListenerRun(snapshot, first, end, arguments, &results);
    for (size_t i = first; i < end; ++i) {
      // A run stops early at a stop or return-now result; a run that failed
      // as a whole counts 0 for each of its listeners.
      int32_t result = i - first < results.size() ? results[i - first] : 0;
      NIMBRAL_TRACE(kTraceApp) << "   calling listener for " << quoted;
      // Only bits 1 and 2 accumulate. A result's other bits count only when it carries
      // kEventReturnNow, in which case that result alone is returned.
      overall |= result & (kEventHandled | kEventStop);
      NIMBRAL_TRACE(kTraceApp) << "   result for " << quoted << " is " << Hex8(result);
      // The overall value collected so far is discarded in favour of this listener's whole result.
      if (result & kEventReturnNow) return result;
      if (result & kEventStop) {
        NIMBRAL_TRACE(kTraceApp) << "   overall result for " << quoted << " is " << Hex8(overall);
        return overall;
      }
    }
    first = end;
  }
  NIMBRAL_TRACE(kTraceApp) << "   overall result for " << quoted << " is " << Hex8(overall);
  return overall;
}

size_t EventManager::RunEnd(const std::vector<std::shared_ptr<CefV8Callback>>& listeners,
                            size_t first) {
  // A listener that cannot be batched forms a run of one.
  const V8RemoteObject* lead = BatchableFunction(*listeners[first]);
  size_t end = first + 1;
  if (!lead) return end;
  while (end < listeners.size()) {
    const V8RemoteObject* next = BatchableFunction(*listeners[end]);
    // Each following listener is compared with the run's lead, not with its predecessor; the run
    // ends at the first one that cannot be batched or does not share calls with the lead.
    if (!next || !lead->SharesCallsWith(*next)) break;
    ++end;
  }
  return end;
}

const V8RemoteObject* EventManager::BatchableFunction(const CefV8Callback& callback) {
  const CefRefPtr<CefV8Value>& function = callback.function();
  // Only functions backed by a remote object can be batched.
  if (!function || !function->remote() || !function->IsFunction()) return nullptr;
  // A listener whose captured context is no longer valid is not batched. A listener with no
  // context at all still can be.
  if (callback.context() && !callback.context()->IsValid()) return nullptr;
  return function->remote();
}

void EventManager::CallListenerRun(const std::vector<std::shared_ptr<CefV8Callback>>& listeners,
                                   size_t first, size_t end, const CefV8ValueList& arguments,
                                   std::vector<int32_t>* results) {
  // A single listener is called through its callback. A non-integer return value or an exception
  // counts as 0, so it neither handles nor stops the event.
  if (end - first == 1) {
    CefRefPtr<CefV8Value> retval;
    CefString exception;  // a listener that throws counts as 0
    listeners[first]->Call(arguments, retval, exception);
    results->push_back((exception.empty() && retval && retval->IsInt()) ? retval->GetIntValue()
                                                                        : 0);
    return;
  }
  std::vector<CefRefPtr<CefV8Value>> functions;
  functions.reserve(end - first);
  for (size_t i = first; i < end; ++i) functions.push_back(listeners[i]->function());
  // The whole run executes inside the first listener's context.
  ScopedV8Context scope(listeners[first]->context());
  // Passing the stop and return-now bits lets the remote side end the run early, which leaves
  // `results` shorter than the run.
  functions.front()->remote()->CallListeners(functions, arguments, kEventStop | kEventReturnNow,
                                             results);
}

void EventManager::Register(const CefString& name, CefRefPtr<CefV8Value> function) {
  // Registering into an empty registry puts this manager in the sink slot.
  if (listeners_.empty()) g_sink = this;
  // Each listener keeps the context that was current when it registered.
  auto callback = std::make_shared<CefV8Callback>(CefV8Context::GetCurrentContext(), function);
  auto found = listeners_.find(name);
  if (found != listeners_.end()) {
    found->second.Add(callback);
    return;
  }
  // OnFirstListener fires only for a name that has no entry. A name that lost all its listeners
  // counts as new again, because Unregister erases empty entries.
  listeners_[name].Add(callback);
  OnFirstListener(name);
}

void EventManager::OnFirstListener(const CefString& name) {
  if (name == MakeString(kTrackInfoEvent)) {
    g_hooks->SetTrackInfoEnabled(true);
  } else if (name == MakeString(kCommandEvent)) {
    // The task is posted rather than run inline, so the startup command fires only after this
    // registration has returned.
    PostTask(ThreadId::kUI, &DeliverStartupCommand);
  }
}

void EventManager::Unregister(const CefString& name, CefRefPtr<CefV8Value> function) {
  auto found = listeners_.find(name);
  if (found == listeners_.end()) return;
  // Every registration of the function is removed, so a function registered twice goes away with a
  // single call.
  found->second.Remove(function);
  if (!found->second.empty()) return;
  listeners_.erase(found);
  // Only trackInfo is switched off when it loses its last listener; app.oncommand has no matching
  // off step.
  if (name == MakeString(kTrackInfoEvent)) g_hooks->SetTrackInfoEnabled(false);
}

size_t EventManager::listener_count(const CefString& name) const {
  auto found = listeners_.find(name);
  return found == listeners_.end() ? 0 : found->second.size();
}

CefRefPtr<CefV8Value> CreateEventObject() {
  // Each call makes a new binder and a new object over the shared NoState instance.
  return MakeScriptBinder(kEventMembers, NoState::Instance())->CreateObject();
}

}  // namespace nimbral
