#pragma once

#include "engine/Client.h"
#include "main/FrameWindowRegistry.h"

namespace nimbral {

// Keys pressed in a page, before the page sees them: F9 brings the window
// back onto the first screen; in developer mode alt+left/right go back and
// forward, F5 (ctrl+F5) reloads (ignoring the cache), F11 toggles the
// navigation bar and F12 opens the developer tools. UI thread.
class ClientKeyboard : public KeyboardHandler {
 public:
  ClientKeyboard(FrameWindowRegistry& windows, bool developer_mode);

  bool OnKeyEvent(std::shared_ptr<Browser> browser, const KeyEvent& event) override;

 private:
  bool OnDeveloperKey(Browser& browser, BrowserFrameWindow* window, const KeyEvent& event);

  FrameWindowRegistry& windows_;
  bool developer_mode_;
};

}  // namespace nimbral
