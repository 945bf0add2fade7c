#include "platform/UpdatePresenter.h"

#include "core/XmlEscape.h"

namespace nimbral {

std::string NewVersionNotificationBody(const std::string& version) {
  return "Version " + XmlEscape(version) + " is ready to download.";
}

}  // namespace nimbral
