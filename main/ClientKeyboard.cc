#include "main/ClientKeyboard.h"

#include <cstdio>

#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"

namespace nimbral {
namespace {

constexpr int kKeyLeft = 0x25;
constexpr int kKeyRight = 0x27;
constexpr int kKeyR = 0x52;
constexpr int kKeyF5 = 0x74;
constexpr int kKeyF9 = 0x78;
constexpr int kKeyF11 = 0x7A;
constexpr int kKeyF12 = 0x7B;

enum class ReloadKind { kNone, kReload, kBypassCache };

// F5 and Ctrl+R reload; Ctrl+F5, Shift+F5 and Ctrl+Shift+R bypass the cache.
ReloadKind ReloadKindOf(int key_code, int modifiers) {
  if (key_code == kKeyF5) {
    if (modifiers == 0) return ReloadKind::kReload;
    if (modifiers == kKeyControl || modifiers == kKeyShift) return ReloadKind::kBypassCache;
  }
  if (key_code == kKeyR) {
    if (modifiers == kKeyControl) return ReloadKind::kReload;
    if (modifiers == (kKeyControl | kKeyShift)) return ReloadKind::kBypassCache;
  }
  return ReloadKind::kNone;
}

std::string Hex8(int value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

ClientKeyboard::ClientKeyboard(FrameWindowRegistry& windows, bool developer_mode)
    : windows_(windows), developer_mode_(developer_mode) {}

bool ClientKeyboard::OnKeyEvent(std::shared_ptr<Browser> browser, const KeyEvent& event) {
  NIMBRAL_REQUIRE_UI_THREAD();
  NIMBRAL_TRACE(kTraceApp) << "OnKeyEvent code:" << Hex8(event.key_code)
                           << " modifiers:" << Hex8(event.modifiers);
  if (!event.is_key_down || !browser) return false;
  BrowserFrameWindow* window = windows_.Find(browser->GetWindowHandle());
  if (event.key_code == kKeyF9) {
    if (window) {
      window->PinToScreenWithId(0);
      window->ResizeBy(0, 0, false);
    }
    return false;
  }
  switch (ReloadKindOf(event.key_code, event.modifiers & ~kKeyKeypad)) {
    case ReloadKind::kReload:
      browser->Reload();
      return true;
    case ReloadKind::kBypassCache:
      browser->ReloadIgnoreCache();
      return true;
    case ReloadKind::kNone:
      break;
  }
  if (!developer_mode_) return false;
  return OnDeveloperKey(*browser, window, event);
}

bool ClientKeyboard::OnDeveloperKey(Browser& browser, BrowserFrameWindow* window,
                                    const KeyEvent& event) {
  const int modifiers = event.modifiers & ~kKeyKeypad;
  switch (event.key_code) {
    case kKeyLeft:
      if (modifiers != kKeyAlt) return false;
      if (browser.CanGoBack()) browser.GoBack();
      return true;
    case kKeyRight:
      if (modifiers != kKeyAlt) return false;
      if (browser.CanGoForward()) browser.GoForward();
      return true;
    case kKeyF5:
      if (modifiers == 0) {
        browser.Reload();
        return true;
      }
      if (modifiers == kKeyControl) {
        browser.ReloadIgnoreCache();
        return true;
      }
      return false;
    case kKeyF11:
      if (window && window->HasNavBar()) window->SetNavBarHidden(!window->IsNavBarHidden());
      return true;
    case kKeyF12:
      // alt+F12 belongs to the debug console; plain F12 opens the tools.
      if (modifiers != kKeyAlt) browser.ShowDevTools();
      return true;
    default:
      return false;
  }
}

}  // namespace nimbral
