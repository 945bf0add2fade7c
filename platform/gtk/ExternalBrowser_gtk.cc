#include <gio/gio.h>

#include "core/Log.h"
#include "platform/ExternalBrowser.h"

namespace nimbral {
namespace {

// Asks GIO for the handler of the URL's scheme; no shell is involved.
class ExternalBrowserGtk : public ExternalBrowser {
 public:
  void OpenUrl(const std::string& url) override {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      NIMBRAL_LOG(kLogError) << "ExternalBrowser: cannot open a URL: "
                             << (error ? error->message : "unknown error");
      g_clear_error(&error);
    }
  }
};

}  // namespace

std::unique_ptr<ExternalBrowser> CreateExternalBrowser() {
  return std::make_unique<ExternalBrowserGtk>();
}

}  // namespace nimbral
