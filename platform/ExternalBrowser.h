#pragma once

#include <memory>
#include <string>

namespace nimbral {

// The user's default web browser, for pages the host does not show itself.
class ExternalBrowser {
 public:
  virtual ~ExternalBrowser() = default;
  // Opens `url` there. May block while the desktop starts the browser, so
  // callers use the file thread. The URL is handed over as one argument,
  // never through a shell.
  virtual void OpenUrl(const std::string& url) = 0;

  // The process's browser: the one given to SetDefault, else one that opens
  // nothing. SetDefault does not take ownership.
  static ExternalBrowser& Default();
  static void SetDefault(ExternalBrowser* browser);
};

// The default web browser of this platform. Defined by the platform
// implementation, so only the executable links it.
std::unique_ptr<ExternalBrowser> CreateExternalBrowser();

}  // namespace nimbral
