#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Scheme.h"

namespace nimbral {

// One built-in page file served under the "app" scheme.
struct AppSchemeEntry {
  const char* url;
  const char* mime_type;
};

// The row whose URL equals `url` byte for byte, or nullptr.
const AppSchemeEntry* FindAppSchemeEntry(const std::string& url);

// Maps a resource name ("nonet/content.html") to its file path.
using ResourcePathFunction = std::function<std::string(const std::string& name)>;

// Serves one table row from its file. A missing file gives an empty body.
class AppSchemeHandler : public SchemeHandler {
 public:
  AppSchemeHandler(const AppSchemeEntry& entry, const std::string& path);

  bool ProcessRequest() override;
  SchemeResponse GetResponseHeaders() override;
  bool ReadResponse(char* buffer, size_t wanted, size_t* read) override;

 private:
  const AppSchemeEntry& entry_;
  uint32_t size_ = 0;
  std::unique_ptr<std::ifstream> stream_;
};

// Creates handlers for the URLs of the table; every other URL is refused.
class AppSchemeHandlerFactory : public SchemeHandlerFactory {
 public:
  explicit AppSchemeHandlerFactory(ResourcePathFunction resource_path);

  std::unique_ptr<SchemeHandler> Create(const std::string& scheme, const std::string& url) override;

 private:
  ResourcePathFunction resource_path_;
};

// Registers the "app" scheme and one factory, reading files from the
// configuration's resources directory, for its two hosts.
void RegisterAppScheme(Engine& engine);

}  // namespace nimbral
