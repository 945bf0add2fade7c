/*
 * Runs one login web request and reports to a page callback exactly once. The request holds this
 * client, which gathers headers and body through the On* callbacks. State changes and errors on
 * the UI thread lead to CompleteWithAnswer or CompleteWithFailure, and both end in Call. Call
 * ignores every completion after the first, then drops the request, the callback and the context.
 */
#include "api/LoginRequestClient.h"

#include "api/BridgeUtil.h"
#include "core/NimbralSwitches.h"
#include "engine/Client.h"
#include "engine/Tasks.h"

namespace nimbral {

namespace {
const int kHttpOk = 200;
}  // namespace

LoginRequestClient::LoginRequestClient(CefRefPtr<CefV8Context> context,
                                       CefRefPtr<CefV8Value> callback)
    : context_(std::move(context)), callback_(std::move(callback)) {}

void LoginRequestClient::Start(const WebRequest& request) {
  // The client passes itself as the request's client, so it must already be owned by a shared_ptr
  // before Start is called.
  request_ = CreateWebUrlRequest(request, shared_from_this());
}

void LoginRequestClient::FailLater(int error_code) {
  std::shared_ptr<LoginRequestClient> self = shared_from_this();
  // The task holds a reference, so the client stays alive until the failure has been delivered.
  PostTask(ThreadId::kUI, [self, error_code]() { self->CompleteWithFailure(error_code); });
}

void LoginRequestClient::OnStateChange(WebUrlRequestState state) {
  NIMBRAL_REQUIRE_UI_THREAD();
  if (state == WebUrlRequestState::kDone) {
    CompleteWithAnswer();
  } else if (state == WebUrlRequestState::kAbort) {
    // A request that never finished has no answer to report as a success.
    CompleteWithFailure(kNetErrorAborted);
  }
}

void LoginRequestClient::OnHeadersReceived(const WebResponse& response) {
  has_response_ = true;
  response_ = response;
}

void LoginRequestClient::OnData(const std::string& bytes) { body_ += bytes; }

void LoginRequestClient::OnError(int error_code) {
  NIMBRAL_REQUIRE_UI_THREAD();
  CompleteWithFailure(error_code);
}

void LoginRequestClient::CompleteWithAnswer() {
  // A request that finishes without headers is taken as status 200, so its body is passed with a
  // null error.
  int status = has_response_ ? response_.status : kHttpOk;
  CefRefPtr<CefV8Value> error = CefV8Value::CreateNull();
  if (status != kHttpOk) {
    // The context is entered only to build the error object; the status text fills both
    // description fields.
    ScopedV8Context scope(context_);
    CefString text = MakeString(response_.status_text);
    error = MakeErrorObject(MakeString("http"), status, text, text);
  }
  Call(CefV8Value::CreateString(MakeString(body_)), error);
}

void LoginRequestClient::CompleteWithFailure(int error_code) {
  CefRefPtr<CefV8Value> error;
  {
    ScopedV8Context scope(context_);
    error = MakeErrorObject("cef", error_code, nullptr, nullptr);
  }
  Call(CefV8Value::CreateNull(), error);
}

void LoginRequestClient::Call(CefRefPtr<CefV8Value> body, CefRefPtr<CefV8Value> error) {
  // The first completion wins. For example, an OnError followed by an abort state change calls the
  // callback only once.
  if (completed_) return;
  completed_ = true;
  // This reference keeps the object alive through the rest of Call, since resetting request_ below
  // ends the request's reference to it.
  std::shared_ptr<LoginRequestClient> keep = shared_from_this();
  if (context_ && context_->IsValid() && callback_) {
    CefRefPtr<CefV8Value> retval;
    CefString exception;  // what the callback returns or throws is ignored
    callback_->ExecuteFunctionWithContext(context_, nullptr, {body, error}, retval, exception,
                                          false);
  } else {
    NIMBRAL_TRACE(kTraceApp) << "LoginRequestClient: the page that asked has gone";
  }
  // Ends the request's reference to this client as well.
  request_.reset();
  callback_.reset();
  context_.reset();
}

}  // namespace nimbral
