#include "engine/gtk/SchemeRouter_gtk.h"

#include <vector>

#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"
#include "engine/Url.h"

namespace nimbral {
namespace {

const size_t kReadBlock = 16384;

void Refuse(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not handled");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Reads the whole body; the built-in pages are small.
GBytes* ReadBody(SchemeHandler* handler) {
  std::vector<char> body;
  std::vector<char> block(kReadBlock);
  size_t read = 0;
  while (handler->ReadResponse(block.data(), block.size(), &read) && read > 0) {
    body.insert(body.end(), block.begin(), block.begin() + read);
  }
  return g_bytes_new(body.data(), body.size());
}

}  // namespace

void SchemeRouterGtk::AddScheme(const std::string& scheme) {
  if (!schemes_.insert(scheme).second) return;
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), &SchemeRouterGtk::OnRequest,
                                         this, nullptr);
}

void SchemeRouterGtk::AddFactory(const std::string& scheme, const std::string& domain,
                                 std::shared_ptr<SchemeHandlerFactory> factory) {
  AddScheme(scheme);
  factories_[{scheme, domain}] = std::move(factory);
}

void SchemeRouterGtk::OnRequest(WebKitURISchemeRequest* request, gpointer self) {
  NIMBRAL_REQUIRE_UI_THREAD();
  static_cast<SchemeRouterGtk*>(self)->Answer(request);
}

SchemeHandlerFactory* SchemeRouterGtk::FindFactory(const std::string& scheme,
                                                   const std::string& url) const {
  UrlParts parts;
  if (!ParseURL(url, &parts)) return nullptr;
  auto found = factories_.find({scheme, parts.host});
  return found == factories_.end() ? nullptr : found->second.get();
}

void SchemeRouterGtk::Answer(WebKitURISchemeRequest* request) {
  std::string scheme = webkit_uri_scheme_request_get_scheme(request);
  std::string url = webkit_uri_scheme_request_get_uri(request);
  SchemeHandlerFactory* factory = FindFactory(scheme, url);
  std::unique_ptr<SchemeHandler> handler = factory ? factory->Create(scheme, url) : nullptr;
  if (!handler || !handler->ProcessRequest()) {
    Refuse(request);
    return;
  }
  SchemeResponse head = handler->GetResponseHeaders();
  GBytes* body = ReadBody(handler.get());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, head.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, head.mime_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

}  // namespace nimbral
