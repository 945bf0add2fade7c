#pragma once

#include <glib.h>

namespace nimbral {

// WebKitGTK reports load failures as GErrors of several domains (WebKit's own,
// GIO, the resolver, libsoup). This maps them onto the engine's NetError codes.
int NetErrorFromGError(const GError* error);

// Failures that are not errors of the page: a load replaced by another one,
// or one turned into a download or stopped by a policy decision.
bool IsIgnorableLoadError(const GError* error);

}  // namespace nimbral
