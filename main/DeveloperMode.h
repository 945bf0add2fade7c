#pragma once

namespace nimbral {

// Developer mode: the file "devtools_resources.pak" is in the resources
// folder and switch `dt` is given. Computed once.
bool IsDeveloperMode();
// The marker file alone (the navigation-bar and dev-tools switches need it).
bool HasDevToolsResources();

}  // namespace nimbral
