#include "api/ScriptInstaller.h"

#include "api/AppObject.h"
#include "api/BridgeUtil.h"
#include "api/DebugConsoleObject.h"
#include "api/EventObject.h"
#include "api/RelayObject.h"

namespace nimbral {

void InstallScriptObjects(const ScriptFrame& frame, CefRefPtr<CefV8Value> global) {
  if (!frame.IsMain()) return;  // sub-frames receive no objects
  if (!global->HasValue("app")) {
    CefRefPtr<CefV8Value> app = AppObjectImpl::GetInstance()->CreateScriptObject();
    AddValue(app, CreateEventObject(), "events");
    CefRefPtr<CefV8Value> console = DebugConsoleObject::GetInstance()->CreateScriptObject();
    AddValue(app, console, "jsonConsole");
    AddValue(app, console, "jsonLog");
    AddValue(global, app, "app");
  }
}

void OnScriptContextCreated(CefRefPtr<CefV8Context> context) {
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  InstallScriptObjects(context->GetFrame(), global);
  RelayObject::Install(context->GetFrame(), global);
}

}  // namespace nimbral
