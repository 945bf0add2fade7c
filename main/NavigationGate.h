#pragma once

#include <string>

namespace nimbral {

class AppObjectImpl;

// Whether the web application may show a URL inside the host, by the app
// object's allow list. While the list is empty, the first URL asked about is
// learned and allowed. UI thread.
class NavigationGate {
 public:
  explicit NavigationGate(AppObjectImpl& app) : app_(app) {}
  bool IsNavigationAllowed(const std::string& url, bool prefix_mode);

 private:
  AppObjectImpl& app_;
};

}  // namespace nimbral
