#pragma once

#include "engine/CefV8.h"

namespace nimbral {

// Gives a new script context its objects: `app` with its children in every
// main frame (each global only when absent, all read-only).
void InstallScriptObjects(const ScriptFrame& frame, CefRefPtr<CefV8Value> global);

// Everything a new context receives: InstallScriptObjects, then relayMessage.
void OnScriptContextCreated(CefRefPtr<CefV8Context> context);

}  // namespace nimbral
