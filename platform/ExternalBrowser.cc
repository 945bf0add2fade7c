#include "platform/ExternalBrowser.h"

#include <atomic>

#include "core/Log.h"

namespace nimbral {
namespace {

// The state of a process without a desktop: nothing opens.
class NoExternalBrowser : public ExternalBrowser {
 public:
  void OpenUrl(const std::string&) override {
    NIMBRAL_LOG(kLogError) << "ExternalBrowser: no default web browser";
  }
};

std::atomic<ExternalBrowser*> g_default_browser{nullptr};

}  // namespace

ExternalBrowser& ExternalBrowser::Default() {
  static NoExternalBrowser none;
  ExternalBrowser* browser = g_default_browser.load();
  return browser ? *browser : none;
}

void ExternalBrowser::SetDefault(ExternalBrowser* browser) { g_default_browser.store(browser); }

}  // namespace nimbral
