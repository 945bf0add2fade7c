#include "api/AppContextMenu.h"

#include <cctype>

#include "core/LogUrl.h"
#include "core/NimbralSwitches.h"
#include "engine/BrowserCommands.h"
#include "engine/Tasks.h"
#include "platform/ExternalBrowser.h"
#include "platform/MenuPlatform.h"

namespace nimbral {
namespace {

ContextMenuWindowHooks* g_window_hooks = nullptr;

ContextMenuWindowHooks& WindowHooks() {
  static ContextMenuWindowHooks* nothing = new ContextMenuWindowHooks();
  return g_window_hooks ? *g_window_hooks : *nothing;
}

// Tags of the commands the menu runs itself.
enum ContextMenuTag : int32_t {
  kOpenLink = 1,
  kCopyLink = 3,
  kOpenImage = 4,
  kCopy = 8,
  kBack = 9,
  kForward = 10,
  kStop = 11,
  kReload = 12,
  kCut = 13,
  kPaste = 14,
  kReloadIgnoringCache = 40000,
  kUndo = 40001,
  kRedo = 40002,
  kDelete = 40003,
  kSelectAll = 40004,
  kPrint = 40005,
  kViewSource = 40006,
  kFirstPageCommand = 32,
  kLastPageCommand = 39999,
};

bool BrowserCommandOf(int32_t tag, BrowserCommand* command) {
  switch (tag) {
    case kCopy:
      *command = BrowserCommand::kCopy;
      return true;
    case kBack:
      *command = BrowserCommand::kGoBack;
      return true;
    case kForward:
      *command = BrowserCommand::kGoForward;
      return true;
    case kStop:
      *command = BrowserCommand::kStopLoad;
      return true;
    case kReload:
      *command = BrowserCommand::kReload;
      return true;
    case kCut:
      *command = BrowserCommand::kCut;
      return true;
    case kPaste:
      *command = BrowserCommand::kPaste;
      return true;
    case kReloadIgnoringCache:
      *command = BrowserCommand::kReloadIgnoreCache;
      return true;
    case kUndo:
      *command = BrowserCommand::kUndo;
      return true;
    case kRedo:
      *command = BrowserCommand::kRedo;
      return true;
    case kDelete:
      *command = BrowserCommand::kDelete;
      return true;
    case kSelectAll:
      *command = BrowserCommand::kSelectAll;
      return true;
    case kPrint:
      *command = BrowserCommand::kPrint;
      return true;
    case kViewSource:
      *command = BrowserCommand::kViewSource;
      return true;
    default:
      return false;
  }
}

// Only web and mail links leave for the desktop; a page cannot make it run
// other handlers (file:, custom schemes) through its context menu.
bool MayOpenExternally(const std::string& url) {
  size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// The menu's delegate and the target of its items: keeps the request alive
// from showing until the main-loop step after the menu closed, when the
// chosen item's command has run.
class AppContextMenuDelegate : public MenuDelegate,
                               public MenuActionTarget,
                               public std::enable_shared_from_this<AppContextMenuDelegate> {
 public:
  explicit AppContextMenuDelegate(std::shared_ptr<AppContextMenu> menu) : menu_(std::move(menu)) {}
  ~AppContextMenuDelegate() override { Release(); }

  void MenuItemChosen(const MenuItem& item) override {
    NIMBRAL_TRACE(kTraceApp) << " AppContextMenuDelegate::menuItemSelected "
                             << "tag = " << item.tag();
    if (menu_) menu_->RunCommand(item.tag());
  }

  void MenuDidClose(Menu& menu) override {
    std::shared_ptr<AppContextMenuDelegate> self = shared_from_this();
    PostTask(ThreadId::kUI, [self]() { self->Release(); });
  }

  // Held until Release, which the close schedules.
  void KeepUntilClosed() { self_ = shared_from_this(); }
  void Release() {
    // The page may keep the menu object: its menu must not name a delegate
    // that is gone.
    if (menu_ && menu_->menu_object() && menu_->menu_object()->menu() &&
        menu_->menu_object()->menu()->delegate() == this) {
      menu_->menu_object()->menu()->set_delegate(nullptr);
    }
    menu_.reset();
    self_.reset();
  }

 private:
  std::shared_ptr<AppContextMenu> menu_;
  std::shared_ptr<AppContextMenuDelegate> self_;
};

}  // namespace

void SetContextMenuWindowHooks(ContextMenuWindowHooks* hooks) { g_window_hooks = hooks; }

AppContextMenu::AppContextMenu(std::shared_ptr<Browser> browser)
    : browser_(std::move(browser)), menu_(Menu::Create(std::string())) {}

AppContextMenu::~AppContextMenu() {
  NIMBRAL_TRACE(kTraceApp) << "AppContextMenu::~AppContextMenu";
  MenuObject::RemoveTrackedMenu(menu_object_.get());
}

void AppContextMenu::Init() {
  NIMBRAL_TRACE(kTraceApp) << "AppContextMenu::Init";
  link_url_.clear();
  image_url_.clear();
  MenuObject::AddTrackedMenu(menu_object_);
}

void AppContextMenu::TargetItems(std::weak_ptr<MenuActionTarget> target, MenuDelegate* delegate) {
  menu_->set_delegate(delegate);
  if (!menu_object_) menu_object_ = MenuObject::Create(menu_);
  for (const auto& item : menu_->items()) {
    if (item->is_separator()) continue;
    if (item->action() == MenuItemAction::kTarget ||
        item->action() == MenuItemAction::kMenuCommand) {
      item->set_target(target);
    }
  }
}

void AppContextMenu::AddItem(const char* title, int32_t tag, bool enabled) {
  std::shared_ptr<MenuItem> item = MenuItem::Create(title);
  item->set_tag(tag);
  item->set_enabled(enabled);
  // Enabled items run through the delegate (their target is set when the
  // menu is shown); disabled ones have no action.
  if (enabled) item->set_action(MenuItemAction::kTarget);
  menu_->Append(item);
  separator_pending_ = false;
}

void AppContextMenu::AddSeparator() {
  if (separator_pending_ || menu_->item_count() == 0) return;
  menu_->Append(MenuItem::CreateSeparator());
  separator_pending_ = true;
}

void AppContextMenu::CreateDefaultMenu(const ContextMenuRequest& request) {
  NIMBRAL_TRACE(kTraceApp) << "AppContextMenu::CreateDefaultMenu "
                           << "type " << request.type_flags << " edit " << request.edit_flags;
  link_url_ = request.link_url;
  image_url_ = request.image_url;
  int type = request.type_flags;
  int edit = request.edit_flags;
  if (type & kContextMenuEditable) {
    AddItem("Undo", kUndo, edit & kContextMenuCanUndo);
    AddItem("Redo", kRedo, edit & kContextMenuCanRedo);
    AddSeparator();
    AddItem("Cut", kCut, edit & kContextMenuCanCut);
    AddItem("Copy", kCopy, edit & kContextMenuCanCopy);
    AddItem("Paste", kPaste, edit & kContextMenuCanPaste);
    AddItem("Delete", kDelete, edit & kContextMenuCanDelete);
    AddSeparator();
    AddItem("Select All", kSelectAll, edit & kContextMenuCanSelectAll);
  } else if (type & kContextMenuSelection) {
    AddItem("Copy Selection", kCopy, edit & kContextMenuCanCopy);
  }
  if (type & kContextMenuLink) {
    AddSeparator();
    AddItem("Copy Link", kCopyLink, true);
    AddItem("Open Link", kOpenLink, true);
  }
  if (type & kContextMenuImage) {
    AddSeparator();
    AddItem("Open Image", kOpenImage, true);
  }
  if (type & (kContextMenuPage | kContextMenuFrame)) {
    AddSeparator();
    AddItem("Back", kBack, edit & kContextMenuCanGoBack);
    AddItem("Forward", kForward, edit & kContextMenuCanGoForward);
    AddItem("Reload", kReload, true);
    AddSeparator();
    AddItem("Print", kPrint, true);
    AddItem("View Source", kViewSource, true);
  }
}

bool AppContextMenu::ShowMenu(int x, int y) {
  NIMBRAL_TRACE(kTraceApp) << "AppContextMenu::ShowMenu "
                           << "at " << x << ", " << y;
  return MenuPlatform::Default().ShowPopup(browser_->GetWindowHandle(), menu_, x, y);
}

void AppContextMenu::OpenInBrowser(const std::string& url) {
  if (url.empty()) return;
  if (!MayOpenExternally(url)) {
    NIMBRAL_TRACE(kTraceApp) << "AppContextMenu: not opening a link of another scheme";
    return;
  }
  PostTask(ThreadId::kFile, [url]() { ExternalBrowser::Default().OpenUrl(url); });
}

void AppContextMenu::RunCommand(int32_t tag) {
  if (!browser_) return;
  BrowserCommand command;
  if (BrowserCommandOf(tag, &command)) {
    BrowserCommands().Run(*browser_, command);
    return;
  }
  switch (tag) {
    case kOpenLink:
      OpenInBrowser(link_url_);
      return;
    case kCopyLink:
      MenuPlatform::Default().SetClipboardText(link_url_);
      return;
    case kOpenImage:
      OpenInBrowser(image_url_);
      return;
    default:
      if (tag >= kFirstPageCommand && tag <= kLastPageCommand) {
        WindowHooks().DispatchMenuCommand(*browser_, tag);
      }
      return;
  }
}

void OnContextMenu(std::shared_ptr<Browser> browser, const ContextMenuRequest& request) {
  if (!browser) return;
  std::shared_ptr<Frame> main_frame = browser->GetMainFrame();
  NIMBRAL_TRACE(kTraceApp) << " AppObjectImpl::OnContextMenu "
                           << " browser = " << (main_frame ? UrlForLog(main_frame->GetURL()) : "");
  auto context_menu = std::make_shared<AppContextMenu>(browser);
  auto delegate = std::make_shared<AppContextMenuDelegate>(context_menu);
  context_menu->TargetItems(delegate, delegate.get());
  context_menu->Init();
  context_menu->CreateDefaultMenu(request);
  WindowHooks().CallOnContextMenu(*browser, context_menu->menu_object()->CreateScriptValue());
  if (!WindowHooks().IsWindowOpen(*browser)) {
    delegate->Release();
    return;
  }
  // The page may have added items: every item runs through the delegate.
  context_menu->TargetItems(delegate, delegate.get());
  const std::shared_ptr<Menu>& menu = context_menu->menu_object()->menu();
  if (!menu->HasEnabledItem()) {
    delegate->Release();
    return;
  }
  delegate->KeepUntilClosed();
  if (!context_menu->ShowMenu(request.x, request.y)) delegate->Release();
}

}  // namespace nimbral
