#pragma once

#include <cstdint>
#include <string>

namespace nimbral {

// Where a script context lives.
struct ScriptFrame {
  uint64_t page_id = 0;  // the engine's page identifier of the browser
  bool is_main = false;
  std::string url;
  // Whether `url` is what the host itself knows of the page (the view's URL),
  // not only what the web process reported.
  bool url_known_to_host = false;
  // What the web process reported: the document it just committed. The
  // host's view may not have caught up with a navigation yet.
  std::string reported_url;
  // For a window a page opened: the URL of that page when it opened it.
  bool has_opener = false;
  std::string opener_url;

  bool IsMain() const { return is_main; }
  const std::string& GetURL() const { return url; }
};

}  // namespace nimbral
