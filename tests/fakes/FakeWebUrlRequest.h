#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/WebUrlRequest.h"

namespace nimbral {

// Records the host's requests instead of sending them; the test answers each
// one when it likes. Installed as the process's factory while it lives.
class FakeWebUrlRequestFactory : public WebUrlRequestFactory {
 public:
  struct Sent {
    WebRequest request;
    std::shared_ptr<WebUrlRequestClient> client;
    bool cancelled = false;
  };

  FakeWebUrlRequestFactory() { SetWebUrlRequestFactory(this); }
  // Requests never answered end here, as the transport lets go of its client
  // when it shuts down: a client holds its request, the request its record.
  ~FakeWebUrlRequestFactory() override {
    SetWebUrlRequestFactory(nullptr);
    for (const std::shared_ptr<Sent>& record : sent) record->client.reset();
  }

  std::shared_ptr<WebUrlRequest> Create(const WebRequest& request,
                                        std::shared_ptr<WebUrlRequestClient> client) override {
    sent.push_back(std::make_shared<Sent>(Sent{request, std::move(client)}));
    return std::make_shared<Request>(sent.back());
  }

  // The whole answer: headers, body (when not empty), done.
  void Answer(size_t index, int status, const std::string& status_text, const std::string& body) {
    auto client = Take(index);
    client->OnHeadersReceived(WebResponse{status, status_text});
    if (!body.empty()) client->OnData(body);
    client->OnStateChange(WebUrlRequestState::kDone);
  }
  // Done without any headers.
  void Finish(size_t index) { Take(index)->OnStateChange(WebUrlRequestState::kDone); }
  void Fail(size_t index, int error_code) { Take(index)->OnError(error_code); }
  void Abort(size_t index) { Take(index)->OnStateChange(WebUrlRequestState::kAbort); }

  std::vector<std::shared_ptr<Sent>> sent;

 private:
  class Request : public WebUrlRequest {
   public:
    explicit Request(std::shared_ptr<Sent> sent) : sent_(std::move(sent)) {}
    void Cancel() override { sent_->cancelled = true; }

   private:
    std::shared_ptr<Sent> sent_;
  };

  // The client lets go of its request at the end, as the real transport does.
  std::shared_ptr<WebUrlRequestClient> Take(size_t index) {
    std::shared_ptr<WebUrlRequestClient> client = std::move(sent.at(index)->client);
    return client;
  }
};

}  // namespace nimbral
