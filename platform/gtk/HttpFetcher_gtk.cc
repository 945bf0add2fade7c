#include <libsoup/soup.h>

#include "platform/HttpFetcher.h"

namespace nimbral {
namespace {

const gsize kReadBlock = 65536;

// One GET in flight: the message, its body as read so far, and the time
// limit that cancels it.
struct Request {
  SoupSession* session = nullptr;
  SoupMessage* message = nullptr;
  GInputStream* stream = nullptr;
  GCancellable* cancellable = nullptr;
  guint deadline = 0;
  bool timed_out = false;
  bool was_https = false;
  size_t max_body_bytes = 0;
  std::string body;
  std::function<void(const HttpFetchResult&)> done;

  ~Request() {
    if (deadline) g_source_remove(deadline);
    if (stream) g_object_unref(stream);
    if (message) g_object_unref(message);
    if (cancellable) g_object_unref(cancellable);
    if (session) g_object_unref(session);
  }
};

void Finish(Request* request, HttpFetchResult result) {
  if (request->message) result.status = soup_message_get_status(request->message);
  auto done = std::move(request->done);
  delete request;
  if (done) done(result);
}

void Fail(Request* request, const std::string& why) {
  HttpFetchResult result;
  result.error = request->timed_out ? "no answer within the time limit" : why;
  Finish(request, result);
}

gboolean OnDeadline(gpointer data) {
  auto* request = static_cast<Request*>(data);
  request->deadline = 0;
  request->timed_out = true;
  g_cancellable_cancel(request->cancellable);
  return G_SOURCE_REMOVE;
}

void ReadNext(Request* request);

void OnRead(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!bytes) {
    std::string why = error->message;
    g_error_free(error);
    return Fail(request, why);
  }
  gsize size = 0;
  const char* data_bytes = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  if (size == 0) {
    g_bytes_unref(bytes);
    HttpFetchResult done;
    done.ok = true;
    done.body = std::move(request->body);
    return Finish(request, std::move(done));
  }
  request->body.append(data_bytes, size);
  g_bytes_unref(bytes);
  if (request->body.size() > request->max_body_bytes) {
    return Fail(request, "the answer is larger than the limit");
  }
  ReadNext(request);
}

void ReadNext(Request* request) {
  g_input_stream_read_bytes_async(request->stream, kReadBlock, G_PRIORITY_DEFAULT,
                                  request->cancellable, &OnRead, request);
}

void OnSent(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* error = nullptr;
  request->stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (!request->stream) {
    std::string why = error->message;
    g_error_free(error);
    return Fail(request, why);
  }
  guint status = soup_message_get_status(request->message);
  if (!SOUP_STATUS_IS_SUCCESSFUL(status)) {
    return Fail(request, "the server answered " + std::to_string(status));
  }
  // A redirect must not lower an https request to plain http.
  GUri* final_uri = soup_message_get_uri(request->message);
  if (request->was_https && g_strcmp0(g_uri_get_scheme(final_uri), "https") != 0) {
    return Fail(request, "redirected away from https");
  }
  goffset length =
      soup_message_headers_get_content_length(soup_message_get_response_headers(request->message));
  if (length > 0 && static_cast<guint64>(length) > request->max_body_bytes) {
    return Fail(request, "the answer is larger than the limit");
  }
  ReadNext(request);
}

class HttpFetcherGtk : public HttpFetcher {
 public:
  HttpFetcherGtk(int timeout_seconds, size_t max_body_bytes)
      : timeout_seconds_(timeout_seconds), max_body_bytes_(max_body_bytes) {}

  void Get(const std::string& url, std::function<void(const HttpFetchResult&)> done) override {
    auto* request = new Request();
    request->done = std::move(done);
    request->max_body_bytes = max_body_bytes_;
    request->message = soup_message_new("GET", url.c_str());
    if (!request->message) return Fail(request, "not a valid address");
    request->was_https =
        g_strcmp0(g_uri_get_scheme(soup_message_get_uri(request->message)), "https") == 0;
    // A session of its own: no cookie jar, no cache, no stored credentials.
    request->session = soup_session_new_with_options("timeout", timeout_seconds_, "user-agent",
                                                     "Nimbral update check", nullptr);
    request->cancellable = g_cancellable_new();
    request->deadline =
        g_timeout_add_seconds(static_cast<guint>(timeout_seconds_), &OnDeadline, request);
    soup_session_send_async(request->session, request->message, G_PRIORITY_DEFAULT,
                            request->cancellable, &OnSent, request);
  }

 private:
  int timeout_seconds_;
  size_t max_body_bytes_;
};

}  // namespace

std::unique_ptr<HttpFetcher> CreateHttpFetcher(int timeout_seconds, size_t max_body_bytes) {
  return std::make_unique<HttpFetcherGtk>(timeout_seconds, max_body_bytes);
}

}  // namespace nimbral
