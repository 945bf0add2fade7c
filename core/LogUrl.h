#pragma once

#include <string>

namespace nimbral {

// A URL as log lines show it: without its query and fragment, which may hold
// tokens, passwords or message text. A cut part is marked: "?…" or "#…".
std::string UrlForLog(const std::string& url);

}  // namespace nimbral
