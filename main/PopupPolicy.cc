#include "main/PopupPolicy.h"

#include <chrono>

#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "main/WindowType.h"

namespace nimbral {
namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PopupPolicy::PopupPolicy(Engine& engine, FrameWindowRegistry& windows, PageTrust& trust,
                         ExternalBrowser& external)
    : engine_(engine), windows_(windows), trust_(trust), external_(external) {}

bool PopupPolicy::OnBeforePopup(const std::string& url, const PopupFeatures& features,
                                WindowInfo* info) {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (!trust_.Admit(JudgePopup(trust_.facts(), url, features.menubar_visible))) {
    if (MayOpenExternally(url, features)) OpenExternally(url);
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

bool PopupPolicy::MayOpenExternally(const std::string& url, const PopupFeatures& features) {
  int64_t now = SteadyMs();
  if (!features.user_gesture || now - last_external_open_ms_ < kGestureMs) {
    NIMBRAL_LOG(kLogWarning) << "PopupPolicy: refused to open " << UrlForLog(url)
                             << " in the default web browser: "
                             << (features.user_gesture ? "one window per click or key press"
                                                       : "not opened by a click or key press");
    return false;
  }
  last_external_open_ms_ = now;
  return true;
}

void PopupPolicy::OpenExternally(const std::string& url) {
  ExternalBrowser* external = &external_;
  if (!PostTask(ThreadId::kFile, [external, url]() { external->OpenUrl(url); })) {
    NIMBRAL_LOG(kLogError) << "PopupPolicy: no file thread to open a URL externally";
  }
}

}  // namespace nimbral
