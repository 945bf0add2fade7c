#include "engine/BrowserCommands.h"

namespace nimbral {
namespace {

class NoBrowserCommands : public BrowserCommandRunner {
 public:
  bool Run(Browser&, BrowserCommand) override { return false; }
};

BrowserCommandRunner* g_runner = nullptr;

}  // namespace

BrowserCommandRunner& BrowserCommands() {
  static NoBrowserCommands* nothing = new NoBrowserCommands();
  return g_runner ? *g_runner : *nothing;
}

void SetBrowserCommands(BrowserCommandRunner* runner) { g_runner = runner; }

}  // namespace nimbral
