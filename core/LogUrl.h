#pragma once

#include <string>

namespace nimbral {

// A URL as log lines show it: without the user name and password of its
// authority ("user:password@"), and without its query and fragment, which may
// hold tokens, passwords or message text. A cut query or fragment is marked:
// "?…" or "#…". Every log line that names a URL passes it through here.
std::string UrlForLog(const std::string& url);

}  // namespace nimbral
