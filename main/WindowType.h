#pragma once

namespace nimbral {

// Kinds of frame window.
enum WindowType : int {
  kMainWindowType = 1,
  kNotificationWindowType = 2,
  kPopupWindowType = 3,
};

}  // namespace nimbral
