#include "main/PopupPolicy.h"

#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "main/WindowType.h"

namespace nimbral {

PopupPolicy::PopupPolicy(Engine& engine, FrameWindowRegistry& windows, NavigationGate& gate,
                         ExternalBrowser& external)
    : engine_(engine), windows_(windows), gate_(gate), external_(external) {}

bool PopupPolicy::OnBeforePopup(const std::string& url, const PopupFeatures& features,
                                WindowInfo* info) {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (!url.empty() && features.menubar_visible && !gate_.IsNavigationAllowed(url, false)) {
    OpenExternally(url);
    return true;
  }
  BrowserFrameCreateInfo create;
  create.type = kPopupWindowType;
  create.popup_features = &features;
  BrowserFrameWindow* window = windows_.Create(engine_, create, false);
  if (!window) return true;
  info->parent = window->handle();
  info->is_popup = true;
  return false;
}

void PopupPolicy::OpenExternally(const std::string& url) {
  ExternalBrowser* external = &external_;
  if (!PostTask(ThreadId::kFile, [external, url]() { external->OpenUrl(url); })) {
    NIMBRAL_LOG(kLogError) << "PopupPolicy: no file thread to open a URL externally";
  }
}

}  // namespace nimbral
