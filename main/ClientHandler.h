#pragma once

#include <memory>
#include <string>

#include "engine/Client.h"
#include "engine/Engine.h"
#include "main/AttentionCycle.h"
#include "main/ClientContextMenu.h"
#include "main/ClientDisplay.h"
#include "main/ClientDownload.h"
#include "main/ClientKeyboard.h"
#include "main/ClientLifeSpan.h"
#include "main/ClientLoad.h"
#include "main/ClientNotifications.h"
#include "main/ClientRequest.h"
#include "main/FrameWindowRegistry.h"
#include "main/MainBrowserRecord.h"
#include "main/MainWindowWatchdog.h"
#include "main/NotificationBrowserRecord.h"
#include "main/PopupPolicy.h"
#include "main/WindowAttentionTarget.h"
#include "main/WindowContextMenuHooks.h"
#include "platform/ExternalBrowser.h"
#include "trust/PageTrust.h"

namespace nimbral {

// The one client of every browser. It creates browser windows and hands each
// kind of browser event to a small collaborator. Created by the application
// delegate; lives until the delegate releases it at termination.
// Threads: everything runs on the UI thread except the main-browser record,
// which other threads may read (it has its own lock).
class ClientHandler : public Client, public std::enable_shared_from_this<ClientHandler> {
 public:
  static std::shared_ptr<ClientHandler> GetInstance();
  static void ReleaseInstance();

  // Pages outside the allow list open in `external`.
  explicit ClientHandler(Engine& engine, ExternalBrowser& external = ExternalBrowser::Default());
  ~ClientHandler() override;
  ClientHandler(const ClientHandler&) = delete;
  ClientHandler& operator=(const ClientHandler&) = delete;

  // Opens a frame window of `type` and creates a browser on `url` in it. The
  // main window (type 1) stays hidden until its page has loaded.
  bool CreateBrowserWindow(const std::string& url, int type);

  // The frame window with native handle `handle`, or nullptr.
  BrowserFrameWindow* FindWindow(WindowHandle handle) const { return windows_.Find(handle); }
  // The frame window of the main browser, or nullptr.
  BrowserFrameWindow* main_window() const;
  std::shared_ptr<Browser> main_browser() const { return main_browser_.browser(); }
  // The browser showing the notification page, or nullptr (any thread).
  std::shared_ptr<Browser> notification_browser() const { return notification_browser_.browser(); }
  // The name of the last download that ended (any thread).
  std::string last_download_name() const { return download_.last_download_name(); }
  // Sends close to every frame window (termination).
  void CloseAllWindows() { windows_.CloseAll(); }
  // Passes a menu command (a hot key's, the application menu's) to the main
  // window; tag 0 and a missing main window do nothing.
  void ForwardMenuAction(int tag);
  FrameWindowRegistry& windows() { return windows_; }
  // The attention cycle behind appWindow.signal.
  AttentionCycle& attention() { return attention_; }

  LifeSpanHandler* GetLifeSpanHandler() override { return &life_span_; }
  LoadHandler* GetLoadHandler() override { return &load_; }
  DisplayHandler* GetDisplayHandler() override { return &display_; }
  RequestHandler* GetRequestHandler() override { return &request_; }
  DownloadHandler* GetDownloadHandler() override { return &download_; }
  KeyboardHandler* GetKeyboardHandler() override { return &keyboard_; }
  ContextMenuHandler* GetContextMenuHandler() override { return &context_menu_; }
  NotificationPresenter* GetNotificationPresenter() override { return &notifications_; }
  ClientNotifications& notifications() { return notifications_; }

 private:
  Engine& engine_;
  FrameWindowRegistry windows_;
  MainBrowserRecord main_browser_;
  NotificationBrowserRecord notification_browser_;
  PageTrust& trust_;
  PopupPolicy popups_;
  ClientLifeSpan life_span_;
  ClientLoad load_;
  ClientDisplay display_;
  ClientRequest request_;
  ClientDownload download_;
  MainWindowWatchdog watchdog_;
  ClientKeyboard keyboard_;
  WindowAttentionTarget attention_target_;
  AttentionCycle attention_;
  WindowContextMenuHooks context_menu_hooks_;
  ClientContextMenu context_menu_;
  ClientNotifications notifications_;
};

}  // namespace nimbral
