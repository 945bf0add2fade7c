#pragma once

#include "bridge/host/CefV8.h"

namespace nimbral {

// Whether a page may receive the host's script objects: only a main frame
// whose URL, as the host's own view knows it, is one of the host's `app:`
// pages, the blank-window URL, a new window's blank document (when a trusted
// page, or none, opened the window), or passes the navigation allow list
// (which, while empty, learns the first such page: the start page). A page
// that went to another origin gets nothing. UI thread.
bool IsTrustedPage(const ScriptFrame& frame);

}  // namespace nimbral
