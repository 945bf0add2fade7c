#pragma once

#include <functional>
#include <string>

namespace nimbral {

// What the main thread's loop is doing: "default" at the top level, "modal"
// inside a dialog's nested loop. The engine installs the query while it runs.
struct RunLoopModeQuery {
  bool has_run_loop = false;
  std::string mode;  // empty: the loop reports no mode
};
void SetRunLoopModeProvider(std::function<RunLoopModeQuery()> provider);
RunLoopModeQuery CurrentRunLoopMode();

}  // namespace nimbral
