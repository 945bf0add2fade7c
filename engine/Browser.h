#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbral {

// Opaque handle of a native window; 0 means none. Only the engine
// implementation knows what it points to.
using WindowHandle = std::uintptr_t;
constexpr WindowHandle kNullWindowHandle = 0;

// One frame of a browser. All methods run on the UI thread.
class Frame {
 public:
  virtual ~Frame() = default;
  virtual bool IsMain() const = 0;
  virtual std::string GetURL() const = 0;
  virtual void LoadURL(const std::string& url) = 0;
  // Runs `script` in the page (as if loaded from `script_url`).
  virtual void ExecuteJavaScript(const std::string& script, const std::string& script_url) {}
  // Reads attributes of the document's head element in a script world of
  // the host's own, where page script cannot change what the DOM answers.
  // `done` gets one value per name ("" when absent) on the UI thread; it is
  // not called when the page goes away first.
  virtual void ReadHeadAttributes(const std::vector<std::string>& names,
                                  std::function<void(const std::vector<std::string>&)> done) {}
};

// Editing commands a browser runs in its focused frame.
enum class EditCommand { kCut, kCopy, kPaste, kUndo, kRedo, kSelectAll };

// One page view. All methods run on the UI thread.
class Browser {
 public:
  virtual ~Browser() = default;
  // Stable for the browser's life; different for every browser.
  virtual int GetIdentifier() const = 0;
  // The page identifier script contexts of this browser report (0: none).
  virtual uint64_t GetPageId() const { return 0; }
  // The frame window that hosts this browser (the parent given at creation).
  virtual WindowHandle GetWindowHandle() const = 0;
  virtual bool IsPopup() const = 0;
  virtual std::shared_ptr<Frame> GetMainFrame() = 0;
  virtual std::string GetTitle() const = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  // Closes the page; the client's OnBeforeClose follows.
  virtual void CloseBrowser() = 0;

  // History and loading.
  virtual bool CanGoBack() const { return false; }
  virtual bool CanGoForward() const { return false; }
  virtual void GoBack() {}
  virtual void GoForward() {}
  virtual void StopLoad() {}
  // Runs an editing command in the focused frame (nothing without focus).
  virtual void ExecuteEditCommand(EditCommand command) {}
  // Opens the developer tools of the page (when they are enabled).
  virtual void ShowDevTools() {}
  // Gives the page keyboard focus.
  virtual void SetFocus() {}
};

// Per-browser settings; everything not listed stays at the engine's default.
struct BrowserSettings {
  bool developer_tools_disabled = true;
  bool fullscreen_enabled = false;
};

// Where a browser is created: inside the given frame window.
struct WindowInfo {
  WindowHandle parent = kNullWindowHandle;
  bool is_popup = false;
};

}  // namespace nimbral
