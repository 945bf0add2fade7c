#include "main/HostMenuActions.h"

#include "api/AppObject.h"
#include "core/AppConfig.h"
#include "core/AutostartEntry.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "core/ProductInfo.h"
#include "main/BrowserFrameWindow.h"
#include "main/MenuActionRouter.h"
#include "platform/MenuPlatform.h"

namespace nimbral {
namespace {

const char kAboutDescription[] =
    "A desktop host for an instant-messaging web application: native windows, "
    "menus, notifications and the tray around the service's pages.";
const char kAboutWebsite[] = "https://www.nimbral.example/";
const char kAboutLicense[] =
    "Copyright 2026 The Nimbral developers.\n\n"
    "Proprietary software: all rights reserved by the Nimbral developers.";

}  // namespace

void DefaultHostMenuActions::Quit() {
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplication::terminate";
  AppObjectImpl::GetInstance()->Terminate();
}

void DefaultHostMenuActions::CloseWindow(BrowserFrameWindow& window) { window.Close(); }

void DefaultHostMenuActions::About() {
  AboutInfo about;
  about.name = kProductName;
  about.version = kProductVersion;
  about.description = kAboutDescription;
  about.website = kAboutWebsite;
  about.license = kAboutLicense;
  about.icon_name = kDesktopId;
  BrowserFrameWindow* parent = MenuActionRouter::GetInstance()->KeyWindow();
  about.parent = parent ? static_cast<uintptr_t>(parent->handle()) : 0;
  MenuPlatform::Default().ShowAboutDialog(about);
}

void DefaultHostMenuActions::CheckForUpdates() {
  const AppConfig* config = AppConfig::GetInstance();
  if (config && !config->appcast_url().empty()) {
    NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::checkForUpdates "
                             << UrlForLog(config->appcast_url());
    return;
  }
  NIMBRAL_TRACE(kTraceApp)
      << "NimbralApplicationDelegate::checkForUpdates: no update framework in use";
}

}  // namespace nimbral
