#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "engine/Scheme.h"

namespace nimbral {

// Answers requests of custom schemes through the handler factories registered
// per scheme and host. Requests without a factory or handler fail.
class SchemeRouterGtk {
 public:
  explicit SchemeRouterGtk(WebKitWebContext* context) : context_(context) {}
  SchemeRouterGtk(const SchemeRouterGtk&) = delete;
  SchemeRouterGtk& operator=(const SchemeRouterGtk&) = delete;

  void AddScheme(const std::string& scheme);
  void AddFactory(const std::string& scheme, const std::string& domain,
                  std::shared_ptr<SchemeHandlerFactory> factory);

 private:
  static void OnRequest(WebKitURISchemeRequest* request, gpointer self);
  void Answer(WebKitURISchemeRequest* request);
  SchemeHandlerFactory* FindFactory(const std::string& scheme, const std::string& url) const;

  WebKitWebContext* context_;
  std::set<std::string> schemes_;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<SchemeHandlerFactory>> factories_;
};

}  // namespace nimbral
