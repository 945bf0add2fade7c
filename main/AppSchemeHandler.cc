#include "main/AppSchemeHandler.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string_view>

#include "core/AppConfig.h"

namespace nimbral {
namespace {

const char kScheme[] = "app";
const std::string_view kSchemePrefix = "app://";

// Sorted in byte order for the binary search.
const AppSchemeEntry kEntries[] = {
    {"app://nonet/background.png", "image/png"},
    {"app://nonet/code.js", "application/javascript"},
    {"app://nonet/content.html", "text/html"},
    {"app://nonet/style.css", "text/css"},
    {"app://nonet/test.js", "application/javascript"},
    {"app://notification/close.png", "image/png"},
    {"app://notification/code.js", "application/javascript"},
    {"app://notification/content.html", "text/html"},
    {"app://notification/style.css", "text/css"},
    {"app://notification/test.js", "application/javascript"},
};

// Size of a regular file that fits the 32-bit length, or false.
bool ReadFileSize(const std::string& path, uint32_t* size) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (static_cast<uint64_t>(info.st_size) > std::numeric_limits<uint32_t>::max()) return false;
  *size = static_cast<uint32_t>(info.st_size);
  return true;
}

}  // namespace

const AppSchemeEntry* FindAppSchemeEntry(const std::string& url) {
  // std::string_view compares as unsigned bytes.
  std::string_view wanted(url);
  auto less = [](const AppSchemeEntry& entry, std::string_view key) {
    return std::string_view(entry.url) < key;
  };
  auto found = std::lower_bound(std::begin(kEntries), std::end(kEntries), wanted, less);
  if (found == std::end(kEntries) || std::string_view(found->url) != wanted) return nullptr;
  return found;
}

AppSchemeHandler::AppSchemeHandler(const AppSchemeEntry& entry, const std::string& path)
    : entry_(entry) {
  uint32_t size = 0;
  if (!ReadFileSize(path, &size)) return;
  auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!stream->is_open()) return;
  size_ = size;
  stream_ = std::move(stream);
}

bool AppSchemeHandler::ProcessRequest() { return true; }

SchemeResponse AppSchemeHandler::GetResponseHeaders() {
  SchemeResponse response;
  response.mime_type = entry_.mime_type;
  response.status = 200;
  response.content_length = size_;
  return response;
}

bool AppSchemeHandler::ReadResponse(char* buffer, size_t wanted, size_t* read) {
  *read = 0;
  if (!stream_ || wanted == 0) return false;
  stream_->read(buffer, static_cast<std::streamsize>(wanted));
  *read = static_cast<size_t>(stream_->gcount());
  return *read > 0;
}

AppSchemeHandlerFactory::AppSchemeHandlerFactory(ResourcePathFunction resource_path)
    : resource_path_(std::move(resource_path)) {}

std::unique_ptr<SchemeHandler> AppSchemeHandlerFactory::Create(const std::string& scheme,
                                                               const std::string& url) {
  const AppSchemeEntry* entry = FindAppSchemeEntry(url);
  if (!entry) return nullptr;
  std::string name = url.substr(kSchemePrefix.size());
  return std::make_unique<AppSchemeHandler>(*entry, resource_path_(name));
}

void RegisterAppScheme(Engine& engine) {
  SchemeOptions options;
  options.is_standard = true;
  options.is_local = false;
  options.is_display_isolated = false;
  engine.RegisterCustomScheme(kScheme, options);
  auto factory = std::make_shared<AppSchemeHandlerFactory>(
      [](const std::string& name) { return AppConfig::GetInstance()->GetResourcePath(name); });
  engine.RegisterSchemeHandlerFactory(kScheme, "nonet", factory);
  engine.RegisterSchemeHandlerFactory(kScheme, "notification", factory);
}

}  // namespace nimbral
