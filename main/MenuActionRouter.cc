#include "main/MenuActionRouter.h"

#include "core/NimbralSwitches.h"
#include "engine/BrowserCommands.h"
#include "main/BrowserFrameWindow.h"
#include "main/ClientHandler.h"
#include "platform/MenuPlatform.h"

namespace nimbral {
namespace {

const char kDropLine[] = "   dropping menu action as keyWindow is not a browser frame.";

MenuActionRouter::WindowLookup ClientHandlerLookup() {
  MenuActionRouter::WindowLookup lookup;
  lookup.find = [](WindowHandle handle) -> BrowserFrameWindow* {
    auto handler = ClientHandler::GetInstance();
    return handler ? handler->FindWindow(handle) : nullptr;
  };
  lookup.main_window = []() -> BrowserFrameWindow* {
    auto handler = ClientHandler::GetInstance();
    return handler ? handler->main_window() : nullptr;
  };
  return lookup;
}

bool EditCommandOf(int32_t tag, BrowserCommand* command) {
  switch (tag) {
    case 31011:
      *command = BrowserCommand::kCut;
      return true;
    case 31012:
      *command = BrowserCommand::kCopy;
      return true;
    case 31013:
      *command = BrowserCommand::kPaste;
      return true;
    case 31014:
      *command = BrowserCommand::kUndo;
      return true;
    case 31015:
      *command = BrowserCommand::kRedo;
      return true;
    case 31016:
      *command = BrowserCommand::kSelectAll;
      return true;
    default:
      return false;
  }
}

}  // namespace

void DefaultFrameWindowMenu::HandleMenuActionForTag(BrowserFrameWindow& window, int32_t tag) {
  if (!window.browser()) return;
  if (tag == 31001) {
    (*host_actions_)->CloseWindow(window);
    return;
  }
  BrowserCommand command;
  if (EditCommandOf(tag, &command)) BrowserCommands().Run(*window.browser(), command);
}

MenuActionRouter* MenuActionRouter::GetInstance() {
  static MenuActionRouter* instance = new MenuActionRouter();  // kept until exit
  return instance;
}

MenuActionRouter::MenuActionRouter(WindowLookup lookup) : lookup_(std::move(lookup)) {
  if (!lookup_.find || !lookup_.main_window) lookup_ = ClientHandlerLookup();
}

MenuActionRouter::~MenuActionRouter() = default;

void MenuActionRouter::set_host_actions(HostMenuActions* actions) {
  host_actions_ = actions ? actions : &default_host_actions_;
}

void MenuActionRouter::set_frame_window_menu(FrameWindowMenu* menu) {
  frame_menu_ = menu ? menu : &default_frame_menu_;
}

BrowserFrameWindow* MenuActionRouter::KeyWindow() const {
  if (last_active_ != kNullWindowHandle) {
    if (BrowserFrameWindow* window = lookup_.find(last_active_)) return window;
  }
  return lookup_.main_window();
}

void MenuActionRouter::HandleMenuAction(const MenuItem& item) { RouteMenuCommand(item.tag()); }

void MenuActionRouter::RouteMenuCommand(int32_t tag) {
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::handleMenuAction";
  NIMBRAL_TRACE(kTraceApp) << "   menu item tag:" << tag;
  if (tag == 0) return;
  BrowserFrameWindow* window = MenuPlatform::Default().IsModalDialogShown() ? nullptr : KeyWindow();
  if (!window) {
    NIMBRAL_TRACE(kTraceApp) << kDropLine;
    return;
  }
  frame_menu_->HandleMenuActionForTag(*window, tag);
}

void MenuActionRouter::HandleHostAction(const std::string& action) {
  if (action == "quit") {
    host_actions_->Quit();
  } else if (action == "about") {
    host_actions_->About();
  } else if (action == "checkForUpdates") {
    host_actions_->CheckForUpdates();
  }
}

void MenuActionRouter::MenuNeedsUpdate(Menu& menu) {
  NIMBRAL_TRACE(kTraceApp) << "NimbralApplicationDelegate::menuNeedsUpdate "
                           << " menu title:" << menu.title();
  if (MenuPlatform::Default().IsModalDialogShown()) return;
  BrowserFrameWindow* window = KeyWindow();
  if (window) frame_menu_->UpdateMenu(*window, menu.shared_from_this());
}

}  // namespace nimbral
