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

// One page view. All methods run on the UI thread.
class Browser {
 public:
  virtual ~Browser() = default;
  // Stable for the browser's life; different for every browser.
  virtual int GetIdentifier() const = 0;
  // The frame window that hosts this browser (the parent given at creation).
  virtual WindowHandle GetWindowHandle() const = 0;
  virtual bool IsPopup() const = 0;
  virtual std::shared_ptr<Frame> GetMainFrame() = 0;
  virtual std::string GetTitle() const = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  // Closes the page; the client's OnBeforeClose follows.
  virtual void CloseBrowser() = 0;
  // Opens the web inspector (when developer extras are on).
  virtual void ShowDevTools() {}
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
