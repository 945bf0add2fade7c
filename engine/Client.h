#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Browser.h"
#include "engine/ContextMenu.h"
#include "engine/Notification.h"

namespace nimbral {

// The window features a page asked for when it opened a new window.
struct PopupFeatures {
  bool menubar_visible = true;
  bool toolbar_visible = true;
  bool statusbar_visible = true;
  bool scrollbars_visible = true;
  bool resizable = true;
  // Requested geometry in web coordinates; 0: not given.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool user_gesture = false;  // opened by script handling a click or key press
};

// Browser life span. Runs on the UI thread.
class LifeSpanHandler {
 public:
  virtual ~LifeSpanHandler() = default;
  // A page of `parent` opens a new window on `target_url` (empty for a blank
  // window). Return true to refuse it. To let it open, fill `info->parent`
  // with the hidden frame window that will host the popup browser and return
  // false; the popup browser then reports to the parent's client. Refused
  // when `info->parent` stays empty.
  virtual bool OnBeforePopup(std::shared_ptr<Browser> parent, const std::string& target_url,
                             const PopupFeatures& features, WindowInfo* info) {
    return true;
  }
  virtual void OnAfterCreated(std::shared_ptr<Browser> browser) {}
  virtual void OnBeforeClose(std::shared_ptr<Browser> browser) {}
};

// Network error codes reported by OnLoadError.
enum NetError : int {
  kNetErrorFailed = -2,
  kNetErrorAborted = -3,
  kNetErrorFileNotFound = -6,
  kNetErrorTimedOut = -7,
  kNetErrorFileTooBig = -8,  // an answer larger than its reader accepts
  kNetErrorConnectionRefused = -102,
  kNetErrorNameNotResolved = -105,
  kNetErrorInternetDisconnected = -106,
  kNetErrorAddressUnreachable = -109,
  kNetErrorConnectionTimedOut = -118,
  kNetErrorUnknownUrlScheme = -302,
  kNetErrorCacheMiss = -400,
};

// Page loading. Runs on the UI thread.
class LoadHandler {
 public:
  virtual ~LoadHandler() = default;
  virtual void OnLoadStart(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame) {}
  // `http_status` is the main resource's status code (0 when there was none).
  virtual void OnLoadEnd(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                         int http_status) {}
  // Returning true shows `*error_text` as the page in place of the engine's
  // own error page; the failed load then reports no OnLoadEnd.
  virtual bool OnLoadError(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                           int error_code, const std::string& failed_url, std::string* error_text) {
    return false;
  }
};

// Page presentation. Runs on the UI thread.
class DisplayHandler {
 public:
  virtual ~DisplayHandler() = default;
  virtual void OnTitleChange(std::shared_ptr<Browser> browser, const std::string& title) {}
  virtual void OnAddressChange(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                               const std::string& url) {}
  // Whether the browser can go back or forward changed (or may have).
  virtual void OnNavStateChange(std::shared_ptr<Browser> browser, bool can_go_back,
                                bool can_go_forward) {}
};

// A key pressed in a page, before the page sees it.
struct KeyEvent {
  // Virtual key codes: 0x25 left, 0x27 right, 0x70 + n for F(n + 1), ...
  int key_code = 0;
  // Bits: shift 1, control 2, alt 4, meta 8, keypad 16.
  int modifiers = 0;
  bool is_key_down = true;  // raw key down (the only kind reported now)
};

enum KeyModifier : int {
  kKeyShift = 1,
  kKeyControl = 2,
  kKeyAlt = 4,
  kKeyMeta = 8,
  kKeyKeypad = 16,
};

// Keyboard. Runs on the UI thread.
class KeyboardHandler {
 public:
  virtual ~KeyboardHandler() = default;
  // True consumes the key: the page does not see it.
  virtual bool OnKeyEvent(std::shared_ptr<Browser> browser, const KeyEvent& event) { return false; }
};

// How a main-frame navigation started.
enum class NavigationType {
  kLinkClicked,
  kFormSubmitted,
  kBackForward,
  kReload,
  kFormResubmitted,
  kOther,  // typed, script-initiated, a window's first load, ...
};

// Navigation requests. Runs on the UI thread.
class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  // A navigation to `url` is about to start; true cancels it. A server
  // redirect of a load under way arrives with `is_redirect`.
  virtual bool OnBeforeBrowse(std::shared_ptr<Browser> browser, std::shared_ptr<Frame> frame,
                              const std::string& url, NavigationType type, bool is_redirect) {
    return false;
  }
};

// Downloads started by any page. Runs on the UI thread.
class DownloadHandler {
 public:
  virtual ~DownloadHandler() = default;
  // The file name to offer for a download the server calls `suggested_name`.
  virtual std::string GetDownloadFileName(const std::string& suggested_name) {
    return suggested_name;
  }
  // A download saved as `file_name` ended; fills the message to show, or
  // answers false for none.
  virtual bool GetDownloadEndedMessage(const std::string& file_name, bool succeeded,
                                       std::string* title, std::string* text) {
    return false;
  }
  // Tells the user that the download ended, with the message filled above;
  // `path` is the saved file (empty when the download failed). By default the
  // message is a dialog, which `show_dialog` shows.
  virtual void OnDownloadEnded(const std::string& path, bool succeeded, const std::string& title,
                               const std::string& text, std::function<void()> show_dialog) {
    show_dialog();
  }
};

// The object a browser reports to. Each getter may answer nullptr for "not
// interested"; the engine asks every time it needs one.
class Client {
 public:
  virtual ~Client() = default;
  virtual LifeSpanHandler* GetLifeSpanHandler() { return nullptr; }
  virtual LoadHandler* GetLoadHandler() { return nullptr; }
  virtual DisplayHandler* GetDisplayHandler() { return nullptr; }
  virtual RequestHandler* GetRequestHandler() { return nullptr; }
  virtual DownloadHandler* GetDownloadHandler() { return nullptr; }
  virtual KeyboardHandler* GetKeyboardHandler() { return nullptr; }
  virtual ContextMenuHandler* GetContextMenuHandler() { return nullptr; }
  virtual NotificationPresenter* GetNotificationPresenter() { return nullptr; }
};

}  // namespace nimbral
