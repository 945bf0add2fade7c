#include "main/HostMenuActions.h"

#include "api/AppObject.h"
#include "core/AppConfig.h"
#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "core/ProductInfo.h"
#include "main/BrowserFrameWindow.h"
#include "platform/MenuPlatform.h"

namespace nimbral {
namespace {

const char* const kAboutName = kProductName;
const char* const kAboutVersion = kProductVersion;

}  // namespace

void DefaultHostMenuActions::Quit() {
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplication::terminate";
  AppObjectImpl::GetInstance()->Terminate();
}

void DefaultHostMenuActions::CloseWindow(BrowserFrameWindow& window) { window.Close(); }

void DefaultHostMenuActions::About() {
  MenuPlatform::Default().ShowAboutDialog(kAboutName, kAboutVersion);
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
