#include "main/BrowserFrameWindow.h"

namespace nimbral {

BrowserFrameWindow::BrowserFrameWindow(HostWindow* window, int type)
    : window_(window), browser_window_type_(type) {}

}  // namespace nimbral
