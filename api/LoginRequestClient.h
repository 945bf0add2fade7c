#pragma once

#include <memory>
#include <string>

#include "bridge/host/CefV8.h"
#include "engine/WebUrlRequest.h"

namespace nimbral {

// One login request of the auth object: sends it, gathers the answer and
// calls the page's callback once with (body, null) for status 200, (body,
// {code: status, domain: "http", descriptions: status text}) for any other
// status, or (null, {code, domain: "cef"}) when the request failed or was
// aborted. The callback runs in the script context that started the request;
// when that context is gone nothing is called.
class LoginRequestClient : public WebUrlRequestClient,
                           public std::enable_shared_from_this<LoginRequestClient> {
 public:
  LoginRequestClient(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> callback);

  // Starts the request; the answer comes later on the UI thread.
  void Start(const WebRequest& request);
  // Completes with the failure `error_code` from a later UI task, sending nothing.
  void FailLater(int error_code);

  void OnStateChange(WebUrlRequestState state) override;
  void OnHeadersReceived(const WebResponse& response) override;
  void OnData(const std::string& bytes) override;
  void OnError(int error_code) override;

 private:
  void CompleteWithAnswer();
  void CompleteWithFailure(int error_code);
  void Call(CefRefPtr<CefV8Value> body, CefRefPtr<CefV8Value> error);

  CefRefPtr<CefV8Context> context_;
  CefRefPtr<CefV8Value> callback_;
  std::shared_ptr<WebUrlRequest> request_;
  bool has_response_ = false;
  WebResponse response_;
  std::string body_;
  bool completed_ = false;
};

}  // namespace nimbral
