#pragma once

#include <string>
#include <vector>

#include "platform/ExternalBrowser.h"

namespace nimbral {

// Records the URLs it was asked to open.
class FakeExternalBrowser : public ExternalBrowser {
 public:
  void OpenUrl(const std::string& url) override { opened.push_back(url); }
  std::vector<std::string> opened;
};

}  // namespace nimbral
