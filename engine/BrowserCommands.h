#pragma once

#include <memory>

#include "engine/Browser.h"

namespace nimbral {

// Commands a browser runs on its page: editing in the focused frame,
// history, loading, printing and showing the source.
enum class BrowserCommand {
  kUndo,
  kRedo,
  kCut,
  kCopy,
  kPaste,
  kDelete,
  kSelectAll,
  kPrint,
  kViewSource,
  kGoBack,
  kGoForward,
  kStopLoad,
  kReload,
  kReloadIgnoreCache,
};

// Runs browser commands. UI thread only.
class BrowserCommandRunner {
 public:
  virtual ~BrowserCommandRunner() = default;
  // False when the browser could not run it (no page, no focused frame).
  virtual bool Run(Browser& browser, BrowserCommand command) = 0;
};

// The process's runner: the one given to SetBrowserCommands (not owned),
// else one that runs nothing.
BrowserCommandRunner& BrowserCommands();
void SetBrowserCommands(BrowserCommandRunner* runner);

// The runner of this engine. Defined by the engine implementation, so only
// the executable links it.
std::unique_ptr<BrowserCommandRunner> CreateBrowserCommands();

}  // namespace nimbral
