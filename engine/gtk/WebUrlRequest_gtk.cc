#include "engine/gtk/WebUrlRequest_gtk.h"

#include <libsoup/soup.h>

#include <string>
#include <vector>

#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/Client.h"
#include "engine/Tasks.h"
#include "engine/Url.h"
#include "engine/gtk/NetError_gtk.h"

namespace nimbral {

namespace {

// As many redirects as a browser follows before it gives up.
const int kMaxRedirects = 20;

// The largest answer a login request reads: far more than any login answer,
// and within what one call into a page carries. A larger one ends the request
// with kNetErrorFileTooBig as soon as it is known, without reading on.
constexpr size_t kMaxAnswerBytes = 8 << 20;
constexpr gsize kReadBlock = 64 * 1024;

// A libsoup error that is not a cancellation, mapped like a page's load error.
int ErrorCodeFor(const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return kNetErrorAborted;
  return NetErrorFromGError(error);
}

}  // namespace

// One request: cookies from WebKit → libsoup exchange → cookies back to WebKit
// → report. Every asynchronous step holds a reference to the request.
class WebUrlRequestGtk : public WebUrlRequest,
                         public std::enable_shared_from_this<WebUrlRequestGtk> {
 public:
  WebUrlRequestGtk(WebUrlRequestFactoryGtk* factory, WebKitCookieManager* cookies,
                   WebRequest request, std::shared_ptr<WebUrlRequestClient> client)
      : factory_(factory),
        cookies_(WEBKIT_COOKIE_MANAGER(g_object_ref(cookies))),
        request_(std::move(request)),
        client_(std::move(client)),
        cancellable_(g_cancellable_new()) {}

  ~WebUrlRequestGtk() override {
    if (jar_) {
      g_signal_handlers_disconnect_by_data(jar_, this);
      g_object_unref(jar_);
    }
    if (stream_) g_object_unref(stream_);
    if (message_) g_object_unref(message_);
    if (session_) g_object_unref(session_);
    g_object_unref(cancellable_);
    g_object_unref(cookies_);
    for (SoupCookie* cookie : changed_) soup_cookie_free(cookie);
    for (SoupCookie* cookie : removed_) soup_cookie_free(cookie);
  }

  void Start() {
    NIMBRAL_TRACE(kTraceApp) << "WebUrlRequestGtk::Start " << request_.method << " "
                             << UrlForLog(request_.url);
    if (!IsWebUrl(request_.url)) return FailLater(kNetErrorUnknownUrlScheme);
    message_ = soup_message_new(request_.method.c_str(), request_.url.c_str());
    if (!message_) return FailLater(kNetErrorFailed);
    webkit_cookie_manager_get_all_cookies(cookies_, cancellable_, &WebUrlRequestGtk::OnCookies,
                                          Hold());
  }

  void Cancel() override {
    NIMBRAL_REQUIRE_UI_THREAD();
    if (ended_) return;
    g_cancellable_cancel(cancellable_);
    End([](WebUrlRequestClient& client) { client.OnStateChange(WebUrlRequestState::kAbort); });
  }

  // The factory is going away: no more work, and no reference back to it.
  void Abandon() {
    factory_ = nullptr;
    Cancel();
  }

 private:
  // A reference for an asynchronous callback, released by Release.
  gpointer Hold() { return new std::shared_ptr<WebUrlRequestGtk>(shared_from_this()); }
  static std::shared_ptr<WebUrlRequestGtk> Release(gpointer held) {
    auto* pointer = static_cast<std::shared_ptr<WebUrlRequestGtk>*>(held);
    std::shared_ptr<WebUrlRequestGtk> self = std::move(*pointer);
    delete pointer;
    return self;
  }

  void FailLater(int code) {
    std::shared_ptr<WebUrlRequestGtk> self = shared_from_this();
    PostTask(ThreadId::kUI, [self, code]() { self->Fail(code); });
  }

  void Fail(int code) {
    NIMBRAL_TRACE(kTraceApp) << "WebUrlRequestGtk failed " << code << " "
                             << UrlForLog(request_.url);
    End([code](WebUrlRequestClient& client) { client.OnError(code); });
  }

  static void OnCookies(GObject* source, GAsyncResult* result, gpointer held) {
    std::shared_ptr<WebUrlRequestGtk> self = Release(held);
    GError* error = nullptr;
    GList* cookies =
        webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    if (error) {
      // Without the stored cookies the request goes out without them.
      NIMBRAL_TRACE(kTraceApp) << "WebUrlRequestGtk cannot read cookies: " << error->message;
      g_error_free(error);
    }
    if (!self->ended_) self->Send(cookies);
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  }

  void Send(GList* cookies) {
    jar_ = soup_cookie_jar_new();
    soup_cookie_jar_set_accept_policy(jar_, SOUP_COOKIE_JAR_ACCEPT_ALWAYS);
    for (GList* item = cookies; item; item = item->next) {
      soup_cookie_jar_add_cookie(jar_, soup_cookie_copy(static_cast<SoupCookie*>(item->data)));
    }
    g_signal_connect(jar_, "changed", G_CALLBACK(&WebUrlRequestGtk::OnJarChanged), this);

    // The system's proxy settings and certificate database are the session's defaults.
    session_ = soup_session_new();
    soup_session_add_feature(session_, SOUP_SESSION_FEATURE(jar_));
    SendMessage(/*with_body=*/true);
  }

  // Sends message_; the jar adds the cookies for its URL and keeps what it sets.
  void SendMessage(bool with_body) {
    // Redirects are followed here, as a browser follows them (libsoup would
    // not follow a 307 or 308 of a POST).
    soup_message_add_flags(message_, SOUP_MESSAGE_NO_REDIRECT);
    GUri* uri = soup_message_get_uri(message_);
    soup_message_set_site_for_cookies(message_, uri);
    soup_message_set_first_party(message_, uri);
    soup_message_set_is_top_level_navigation(message_, TRUE);
    std::string content_type;
    SoupMessageHeaders* headers = soup_message_get_request_headers(message_);
    for (const auto& header : request_.headers) {
      if (g_ascii_strcasecmp(header.first.c_str(), "Content-Type") == 0) {
        content_type = header.second;
      } else {
        soup_message_headers_append(headers, header.first.c_str(), header.second.c_str());
      }
    }
    if (with_body && (!request_.body.empty() || !content_type.empty())) {
      GBytes* body = g_bytes_new(request_.body.data(), request_.body.size());
      soup_message_set_request_body_from_bytes(
          message_, content_type.empty() ? nullptr : content_type.c_str(), body);
      g_bytes_unref(body);
    }
    soup_session_send_async(session_, message_, G_PRIORITY_DEFAULT, cancellable_,
                            &WebUrlRequestGtk::OnAnswer, Hold());
  }

  // Starts the next hop when the answer is a redirect; false when it is the
  // final answer. A redirect that cannot be followed ends the request.
  bool FollowRedirect() {
    guint status = soup_message_get_status(message_);
    bool keeps_method = status == 307 || status == 308;
    if (!keeps_method && status != 301 && status != 302 && status != 303) return false;
    const char* location =
        soup_message_headers_get_one(soup_message_get_response_headers(message_), "Location");
    if (!location) return false;
    if (++redirects_ > kMaxRedirects) {
      Fail(kNetErrorFailed);
      return true;
    }
    GUri* next = g_uri_parse_relative(soup_message_get_uri(message_), location,
                                      static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    char* next_text = next ? g_uri_to_string(next) : nullptr;
    bool usable = next_text && IsWebUrl(next_text);
    g_free(next_text);
    if (!usable) {
      if (next) g_uri_unref(next);
      Fail(kNetErrorUnknownUrlScheme);
      return true;
    }
    // Like a browser: 303, and 301 or 302 of a POST, continue as GET without a body.
    std::string method = soup_message_get_method(message_);
    bool with_body = keeps_method;
    if (!keeps_method && (status == 303 || method == "POST")) method = "GET";
    NIMBRAL_TRACE(kTraceApp) << "WebUrlRequestGtk redirected (" << status << ")";
    g_object_unref(message_);
    message_ = soup_message_new_from_uri(method.c_str(), next);
    g_uri_unref(next);
    SendMessage(with_body);
    return true;
  }

  static void OnJarChanged(SoupCookieJar*, SoupCookie* old_cookie, SoupCookie* new_cookie,
                           gpointer data) {
    auto* self = static_cast<WebUrlRequestGtk*>(data);
    if (new_cookie) {
      self->changed_.push_back(soup_cookie_copy(new_cookie));
    } else if (old_cookie) {
      self->removed_.push_back(soup_cookie_copy(old_cookie));
    }
  }

  // The headers of an answer: a redirect is followed, a final answer's body
  // is read.
  static void OnAnswer(GObject* source, GAsyncResult* result, gpointer held) {
    std::shared_ptr<WebUrlRequestGtk> self = Release(held);
    GError* error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (self->ended_) {
      // Cancelled meanwhile; the end has been reported.
    } else if (error) {
      self->Fail(ErrorCodeFor(error));
    } else if (!self->FollowRedirect()) {
      self->response_.status = static_cast<int>(soup_message_get_status(self->message_));
      const char* reason = soup_message_get_reason_phrase(self->message_);
      self->response_.status_text = reason ? reason : "";
      goffset length = soup_message_headers_get_content_length(
          soup_message_get_response_headers(self->message_));
      if (length > 0 && static_cast<guint64>(length) > kMaxAnswerBytes) {
        self->FailTooLarge();
      } else {
        self->stream_ = G_INPUT_STREAM(g_object_ref(stream));
        self->ReadBody();
      }
    }
    if (error) g_error_free(error);
    if (stream) g_object_unref(stream);
  }

  void ReadBody() {
    g_input_stream_read_bytes_async(stream_, kReadBlock, G_PRIORITY_DEFAULT, cancellable_,
                                    &WebUrlRequestGtk::OnBodyRead, Hold());
  }

  static void OnBodyRead(GObject* source, GAsyncResult* result, gpointer held) {
    std::shared_ptr<WebUrlRequestGtk> self = Release(held);
    GError* error = nullptr;
    GBytes* block = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    gsize size = 0;
    const void* data = block ? g_bytes_get_data(block, &size) : nullptr;
    if (self->ended_) {
      // Cancelled meanwhile; the end has been reported.
    } else if (error) {
      self->Fail(ErrorCodeFor(error));
    } else if (size == 0) {
      self->StoreCookies();
    } else if (self->body_.size() + size > kMaxAnswerBytes) {
      self->FailTooLarge();
    } else {
      self->body_.append(static_cast<const char*>(data), size);
      self->ReadBody();
    }
    if (error) g_error_free(error);
    if (block) g_bytes_unref(block);
  }

  void FailTooLarge() {
    NIMBRAL_TRACE(kTraceApp) << "WebUrlRequestGtk answer larger than " << kMaxAnswerBytes
                             << " bytes, not read on";
    body_.clear();
    g_cancellable_cancel(cancellable_);
    Fail(kNetErrorFileTooBig);
  }

  // Writes what the answers set or removed into WebKit's store, then reports.
  void StoreCookies() {
    pending_cookie_writes_ = 1;  // held until every write has started
    for (SoupCookie* cookie : changed_) {
      ++pending_cookie_writes_;
      webkit_cookie_manager_add_cookie(cookies_, cookie, nullptr, &WebUrlRequestGtk::OnCookieAdded,
                                       Hold());
    }
    for (SoupCookie* cookie : removed_) {
      ++pending_cookie_writes_;
      webkit_cookie_manager_delete_cookie(cookies_, cookie, nullptr,
                                          &WebUrlRequestGtk::OnCookieDeleted, Hold());
    }
    CookieWritten();
  }

  static void OnCookieAdded(GObject* source, GAsyncResult* result, gpointer held) {
    std::shared_ptr<WebUrlRequestGtk> self = Release(held);
    GError* error = nullptr;
    webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    self->CookieWriteFinished(error);
  }

  static void OnCookieDeleted(GObject* source, GAsyncResult* result, gpointer held) {
    std::shared_ptr<WebUrlRequestGtk> self = Release(held);
    GError* error = nullptr;
    webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    self->CookieWriteFinished(error);
  }

  void CookieWriteFinished(GError* error) {
    if (error) {
      NIMBRAL_TRACE(kTraceApp) << "WebUrlRequestGtk cannot store a cookie: " << error->message;
      g_error_free(error);
    }
    CookieWritten();
  }

  void CookieWritten() {
    if (--pending_cookie_writes_ > 0 || ended_) return;
    NIMBRAL_TRACE(kTraceApp) << "WebUrlRequestGtk done " << response_.status << " "
                             << UrlForLog(request_.url);
    WebResponse response = response_;
    std::string body = std::move(body_);
    End([&response, &body](WebUrlRequestClient& client) {
      client.OnHeadersReceived(response);
      if (!body.empty()) client.OnData(body);
      client.OnStateChange(WebUrlRequestState::kDone);
    });
  }

  // Reports the end once, then lets go of the client and of the factory's reference.
  template <typename Report>
  void End(Report report) {
    if (ended_) return;
    ended_ = true;
    std::shared_ptr<WebUrlRequestGtk> keep = shared_from_this();
    std::shared_ptr<WebUrlRequestClient> client = std::move(client_);
    if (client) report(*client);
    if (factory_) factory_->Forget(this);
  }

  WebUrlRequestFactoryGtk* factory_;
  WebKitCookieManager* cookies_;
  WebRequest request_;
  std::shared_ptr<WebUrlRequestClient> client_;
  GCancellable* cancellable_;
  SoupMessage* message_ = nullptr;
  SoupSession* session_ = nullptr;
  GInputStream* stream_ = nullptr;  // the final answer's body
  SoupCookieJar* jar_ = nullptr;
  std::vector<SoupCookie*> changed_;
  std::vector<SoupCookie*> removed_;
  WebResponse response_;
  std::string body_;
  int pending_cookie_writes_ = 0;
  int redirects_ = 0;
  bool ended_ = false;
};

WebUrlRequestFactoryGtk::WebUrlRequestFactoryGtk(WebKitWebContext* context)
    : cookies_(
          WEBKIT_COOKIE_MANAGER(g_object_ref(webkit_web_context_get_cookie_manager(context)))) {}

WebUrlRequestFactoryGtk::~WebUrlRequestFactoryGtk() {
  auto running = std::move(running_);
  for (auto& entry : running) entry.second->Abandon();
  g_object_unref(cookies_);
}

std::shared_ptr<WebUrlRequest> WebUrlRequestFactoryGtk::Create(
    const WebRequest& request, std::shared_ptr<WebUrlRequestClient> client) {
  NIMBRAL_REQUIRE_UI_THREAD();
  auto made = std::make_shared<WebUrlRequestGtk>(this, cookies_, request, std::move(client));
  running_[made.get()] = made;
  made->Start();
  return made;
}

void WebUrlRequestFactoryGtk::Forget(WebUrlRequestGtk* request) { running_.erase(request); }

}  // namespace nimbral
