#include "main/WindowObjectSource.h"

#include <algorithm>
#include <vector>

#include "api/BridgeUtil.h"
#include "api/WindowObject.h"
#include "main/ClientHandler.h"

namespace nimbral {
namespace {

struct PendingContext {
  uint64_t page_id;
  std::weak_ptr<CefV8Context> context;
};

std::vector<PendingContext>& Pending() {
  static auto* pending = new std::vector<PendingContext>();
  return *pending;
}

}  // namespace

CefRefPtr<CefV8Value> WindowObjectForFrame(const ScriptFrame& frame) {
  std::shared_ptr<ClientHandler> handler = ClientHandler::GetInstance();
  if (!handler || frame.page_id == 0) return nullptr;
  BrowserFrameWindow* window = handler->windows().FindByPageId(frame.page_id);
  if (!window) {
    // The installer runs inside the new context: it is the current one.
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    if (frame.IsMain() && context) Pending().push_back({frame.page_id, context});
    return nullptr;
  }
  return window->window_object()->CreateScriptObject();
}

void InstallPendingWindowObjects(BrowserFrameWindow& window) {
  const std::shared_ptr<Browser>& browser = window.browser();
  if (!browser) return;
  const uint64_t page_id = browser->GetPageId();
  std::vector<PendingContext>& pending = Pending();
  std::vector<CefRefPtr<CefV8Context>> ready;
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [&](const PendingContext& entry) {
                                 CefRefPtr<CefV8Context> context = entry.context.lock();
                                 if (!context || !context->IsValid()) return true;
                                 if (entry.page_id != page_id) return false;
                                 ready.push_back(context);
                                 return true;
                               }),
                pending.end());
  // The window comes when WebKit shows it, while the opener's web process
  // may already wait for the UI process in its next window.open: a call into
  // it would wait for the time-out. The object goes as one message instead,
  // which the page applies when it next reads from the host.
  for (const CefRefPtr<CefV8Context>& context : ready) {
    ScopedV8Context scope(context);
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    if (global) {
      global->SetValueUnlessPresent(MakeString("appWindow"),
                                    window.window_object()->CreateScriptObject(),
                                    V8_PROPERTY_ATTRIBUTE_READONLY);
    }
  }
}

}  // namespace nimbral
