#include "main/WindowObjectSource.h"

#include "api/WindowObject.h"
#include "main/ClientHandler.h"

namespace nimbral {

CefRefPtr<CefV8Value> WindowObjectForFrame(const ScriptFrame& frame) {
  std::shared_ptr<ClientHandler> handler = ClientHandler::GetInstance();
  if (!handler || frame.page_id == 0) return nullptr;
  BrowserFrameWindow* window = handler->windows().FindByPageId(frame.page_id);
  if (!window) return nullptr;
  return window->window_object()->CreateScriptObject();
}

}  // namespace nimbral
