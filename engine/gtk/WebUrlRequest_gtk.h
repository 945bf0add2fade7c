#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>

#include "engine/WebUrlRequest.h"

namespace nimbral {

class WebUrlRequestGtk;

// Host requests over libsoup 3 (the library WebKitGTK 4.1 itself uses),
// asynchronous on the main loop. Each request gets its own session and an
// in-memory cookie jar filled from WebKit's cookie manager, so the request
// carries the pages' cookies (across redirects too); the cookies the answers
// set or remove are written back to WebKit's cookie manager before the client
// hears of the completion. One factory per browsing context.
class WebUrlRequestFactoryGtk : public WebUrlRequestFactory {
 public:
  explicit WebUrlRequestFactoryGtk(WebKitWebContext* context);
  // Aborts every request still running (their clients hear kAbort).
  ~WebUrlRequestFactoryGtk() override;
  WebUrlRequestFactoryGtk(const WebUrlRequestFactoryGtk&) = delete;
  WebUrlRequestFactoryGtk& operator=(const WebUrlRequestFactoryGtk&) = delete;

  std::shared_ptr<WebUrlRequest> Create(const WebRequest& request,
                                        std::shared_ptr<WebUrlRequestClient> client) override;

 private:
  friend class WebUrlRequestGtk;
  void Forget(WebUrlRequestGtk* request);

  WebKitCookieManager* cookies_;
  std::map<WebUrlRequestGtk*, std::shared_ptr<WebUrlRequestGtk>> running_;
};

}  // namespace nimbral
