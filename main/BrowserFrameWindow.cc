#include "main/BrowserFrameWindow.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "api/AppObject.h"
#include "api/AppWindowList.h"
#include "api/WindowObject.h"
#include "core/AppConfig.h"
#include "core/NimbralSwitches.h"
#include "engine/Url.h"
#include "main/FrameGeometry.h"
#include "main/MainWindowPlacement.h"
#include "main/WindowType.h"
#include "platform/PlainNativeWindow.h"
#include "platform/Screens.h"
#include "trust/TrustRules.h"

namespace nimbral {
namespace {

constexpr double kNavBarHeight = 32;
constexpr double kNotificationWidth = 200;
constexpr double kDefaultWidth = 800;
constexpr double kDefaultHeight = 600;

bool HasScheme(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    if (!ok || (i == 0 && !std::isalpha(static_cast<unsigned char>(c)))) return false;
  }
  // "host:port" is a host with a port, not a scheme.
  const size_t after = colon + 1;
  return !(after < text.size() && std::isdigit(static_cast<unsigned char>(text[after])));
}

}  // namespace

BrowserFrameWindow::BrowserFrameWindow(HostWindow* host, std::unique_ptr<NativeWindow> native,
                                       int type)
    : host_(host),
      handle_(host->GetHandle()),
      native_(std::move(native)),
      browser_window_type_(type) {
  native_->SetDelegate(this);
  native_->SetNavigationBarDelegate(this);
  NIMBRAL_TRACE(kTraceApp) << "BrowserFrameWindow::initWithInfo type:" << type;
}

BrowserFrameWindow::BrowserFrameWindow(HostWindow* host, int type)
    : BrowserFrameWindow(host, std::make_unique<PlainNativeWindow>(), type) {}

BrowserFrameWindow::~BrowserFrameWindow() {
  NIMBRAL_TRACE(kTraceApp) << "BrowserFrameWindow::dealloc";
  Detach();
  window_object_.reset();
}

void BrowserFrameWindow::Detach() {
  if (detached_) return;
  detached_ = true;
  native_->SetDelegate(nullptr);
  native_->SetNavigationBarDelegate(nullptr);
  if (native_->IsAnimating()) native_->FinishAnimation();
  if (window_object_) {
    if (window_registration_state_ == 2) AppWindowList::GetInstance()->Remove(window_object_.get());
    window_object_->OnDestroy();
  }
  browser_.reset();
}

void BrowserFrameWindow::OnHostClosed() {
  if (!host_) return;
  std::shared_ptr<BrowserFrameWindow> keep = KeepAlive();
  // From here on nothing reaches the closing native window: a close asked
  // for by the close callback below finds it gone.
  host_ = nullptr;
  WillClose();
  Detach();
}

void BrowserFrameWindow::Initialize(const BrowserFrameCreateInfo& info, bool show) {
  const std::vector<Screen> screens = Screens::Default().List();
  ScreenRect content{0, 0, kDefaultWidth, kDefaultHeight};
  bool center = true;
  if (browser_window_type_ == kNotificationWindowType) {
    std::optional<Screen> first = FirstScreen(screens);
    content = {first ? first->frame.width - kNotificationWidth : -kNotificationWidth,
               first ? first->frame.y : 0, kNotificationWidth, 0};
    center = false;
  } else if (info.popup_features) {
    const PopupFeatures& features = *info.popup_features;
    if (features.width) content.width = features.width;
    if (features.height) content.height = features.height;
  }
  // The menu bar sits inside the content: the page keeps the asked-for size.
  if (browser_window_type_ != kNotificationWindowType) content.height += native_->MenuBarHeight();
  // Never larger than the primary screen's visible frame; a window of height
  // 0 does not exist on X11: 1 is the least.
  std::optional<Screen> first = FirstScreen(screens);
  FitContentSize(first ? first->visible_frame : ScreenRect(), native_->Extents(), 1, &content.width,
                 &content.height);
  native_->SetFrame(FrameRectForContentRect(content, native_->Extents()));

  if (info.popup_features && (info.popup_features->x != 0 || info.popup_features->y != 0)) {
    const ScreenRect frame = native_->Frame();
    double x = frame.x;
    double y = frame.y;
    if (info.popup_features->x != 0) x = info.popup_features->x;
    if (info.popup_features->y != 0) y = FlipY(info.popup_features->y);
    native_->SetFrameOrigin(x, y);
    center = false;
  }
  if (center) {
    std::optional<Screen> first = FirstScreen(screens);
    if (first) {
      const ScreenRect centred = CenterIn(native_->Frame(), first->visible_frame);
      native_->SetFrameOrigin(centred.x, centred.y);
    }
  }
  // The main window comes back where the person left it.
  if (browser_window_type_ == kMainWindowType)
    MainWindowPlacement::Get().Restore(*native_, screens);
  last_position_ = Position();
  native_->SetNavigationBarShown(false);
  if (show) Show();
}

void BrowserFrameWindow::SetBrowser(std::shared_ptr<Browser> browser) {
  browser_ = std::move(browser);
}

std::shared_ptr<WindowObjectImpl> BrowserFrameWindow::window_object() {
  if (!window_object_) window_object_ = std::make_shared<WindowObjectImpl>(browser_, this);
  return window_object_;
}

void BrowserFrameWindow::set_window_object(std::shared_ptr<WindowObjectImpl> window_object) {
  window_object_ = std::move(window_object);
}

void BrowserFrameWindow::SetTitle(const std::string& title) {
  if (!host_) return;
  host_->SetTitle(title);
  native_->SetTitle(title);
}

void BrowserFrameWindow::Show() {
  if (!host_) return;
  has_shown_page_ = true;
  host_->Show();
  // The notification window shows itself while it has toasts (SetToastSize).
  if (browser_window_type_ != kNotificationWindowType) native_->Present();
}

void BrowserFrameWindow::ShowPlaceholder() {
  if (!host_ || has_shown_page_ || IsVisible() || browser_window_type_ == kNotificationWindowType)
    return;
  // Until the page names the window, it carries the application's name.
  if (host_->GetTitle().empty()) SetTitle(AppConfig::GetInstance()->name());
  host_->ShowPlaceholder();
  native_->Present();
}

void BrowserFrameWindow::SetToastSize(int width, int height) {
  if (!host_) return;
  if (width > 0 && height > 0) {
    std::optional<Screen> primary = FirstScreen(Screens::Default().List());
    ScreenRect area = primary ? primary->visible_frame : ScreenRect{0, 0, 0, 0};
    // The toasts' size comes from the page: at most the work area.
    double fitted_width = width;
    double fitted_height = height;
    FitContentSize(area, native_->Extents(), 1, &fitted_width, &fitted_height);
    width = static_cast<int>(fitted_width);
    height = static_cast<int>(fitted_height);
    ScreenRect content{area.x + area.width - width, area.y, double(width), double(height)};
    native_->SetFrame(FrameRectForContentRect(content, native_->Extents()));
  }
  host_->SetToastSize(width, height);
}

void BrowserFrameWindow::Activate(const std::string& activation_token) {
  if (!host_) return;
  host_->Activate(activation_token);
  if (browser_window_type_ != kNotificationWindowType) native_->Present();
}

void BrowserFrameWindow::Close() {
  std::shared_ptr<BrowserFrameWindow> keep = KeepAlive();
  WillClose();
  // The close callback may have closed the window already.
  if (host_) host_->Close();
}

void BrowserFrameWindow::WillClose() {
  if (on_close_called_) return;
  on_close_called_ = true;
  std::shared_ptr<BrowserFrameWindow> keep = KeepAlive();
  if (is_main_window_) MainWindowPlacement::Get().SaveNow(*native_);
  NIMBRAL_TRACE(kTraceApp) << "BrowserFrameWindowDelegate::windowWillClose";
  if (window_object_) {
    std::shared_ptr<WindowObjectImpl> keep = window_object_;
    keep->FireOnClose();
  }
}

// Geometry -----------------------------------------------------------------

int BrowserFrameWindow::FlipY(int y) const {
  return nimbral::FlipY(y, native_->Frame().height, Screens::Default().List());
}

FramePoint BrowserFrameWindow::Position() const {
  const ScreenRect frame = native_->Frame();
  return {frame.x, static_cast<double>(FlipY(static_cast<int>(std::trunc(frame.y))))};
}

void BrowserFrameWindow::PinToScreenWithId(int id) {
  if (id == 0) return;
  const std::vector<Screen> screens = Screens::Default().List();
  std::optional<Screen> current = ScreenOfFrame(screens, native_->Frame());
  if (current && current->id == id) return;
  std::optional<Screen> target = ScreenWithId(screens, id);
  if (!target) return;
  native_->SetFrameOrigin(target->frame.x, target->frame.y);
}

ScreenRect BrowserFrameWindow::ConstrainFrame(const ScreenRect& frame) const {
  FrameLimits limits;
  limits.extents = native_->Extents();
  native_->GetContentMinSize(&limits.min_content_width, &limits.min_content_height);
  limits.resizable = native_->IsResizable();
  return nimbral::ConstrainFrame(frame, limits,
                                 VisibleFrameFor(Screens::Default().List(), native_->Frame()));
}

void BrowserFrameWindow::SetContentMinSize(double width, double height) {
  FitContentSize(VisibleFrameFor(Screens::Default().List(), native_->Frame()), native_->Extents(),
                 0, &width, &height);
  native_->SetContentMinSize(width, height);
  // A window smaller than its new minimum grows now, within its screen.
  const ScreenRect frame = native_->Frame();
  const ScreenRect constrained = ConstrainFrame(frame);
  if (constrained.width != frame.width || constrained.height != frame.height) {
    native_->SetFrame(constrained);
  }
}

void BrowserFrameWindow::ResizeBy(int dw, int dh, bool animate) {
  const ScreenRect grown = GrowFrameKeepingTopLeft(native_->Frame(), dw, dh);
  ApplyFrame(ConstrainFrame(grown), animate);
}

ScreenRect BrowserFrameWindow::AdjustBrowserRectToContentViewRect(const ScreenRect& rect) const {
  ScreenRect result = rect;
  if (!nav_bar_hidden_) result.height += kNavBarHeight;
  // The menu bar strip counts as extra title-bar height.
  result.height += native_->MenuBarHeight();
  return result;
}

void BrowserFrameWindow::ApplyFrame(const ScreenRect& frame, bool animate) {
  if (animate) {
    AnimatedSetFrame(frame);
  } else {
    native_->SetFrame(frame);
  }
}

void BrowserFrameWindow::AnimatedSetFrame(const ScreenRect& frame) {
  native_->AnimateFrame(frame, nullptr);
}

FramePoint BrowserFrameWindow::ConvertWebToScreen(double x, double y) const {
  const ScreenRect page = native_->PageRect();
  return {page.x + x, page.MaxY() - y};
}

ScreenRect BrowserFrameWindow::VisibleWebFrame() const { return native_->PageRect(); }

void BrowserFrameWindow::HideBrowser(bool hide) {
  // The page stays mapped under the cloak; showing it again gives it focus.
  if (!hide) native_->FocusPage();
}

void BrowserFrameWindow::PerformClose() {
  if (!host_) return;
  std::shared_ptr<BrowserFrameWindow> keep = KeepAlive();
  if (OnShouldClose()) Close();
}

// Delegate -------------------------------------------------------------------

void BrowserFrameWindow::HandleMove() {
  const FramePoint position = Position();
  if (position.x == last_position_.x && position.y == last_position_.y) return;
  last_position_ = position;
  if (browser_ && window_object_) {
    std::shared_ptr<WindowObjectImpl> keep = window_object_;
    keep->FireOnMove();
  }
}

void BrowserFrameWindow::OnFrameChanged(bool moved, bool resized) {
  std::shared_ptr<BrowserFrameWindow> keep = KeepAlive();
  if (resized) {
    NIMBRAL_TRACE(kTraceApp) << "BrowserFrameWindowDelegate::windowDidResize";
    if (window_object_) window_object_->Uncloak();
  }
  if (is_main_window_) MainWindowPlacement::Get().Changed(*native_);
  HandleMove();
}

void BrowserFrameWindow::OnStateChanged() {
  if (is_main_window_) MainWindowPlacement::Get().Changed(*native_);
}

bool BrowserFrameWindow::OnShouldClose() {
  NIMBRAL_TRACE(kTraceApp) << "BrowserFrameWindowDelegate::windowShouldClose";
  std::shared_ptr<BrowserFrameWindow> keep = KeepAlive();
  if (is_main_window_) {
    // The application closes its windows itself once the page agrees.
    if (AppObjectImpl::GetInstance()->Terminate() != 0) return false;
  }
  WillClose();
  return true;
}

void BrowserFrameWindow::OnActiveChanged(bool active) {
  NIMBRAL_TRACE(kTraceApp) << (active ? "BrowserFrameWindowDelegate::windowDidBecomeKey"
                                      : "BrowserFrameWindowDelegate::windowDidResignKey");
  std::shared_ptr<BrowserFrameWindow> keep = KeepAlive();
  if (active && browser_) native_->FocusPage();
  if (activation_observer_) activation_observer_(this, active);
}

// Commands ---------------------------------------------------------------------

void BrowserFrameWindow::HandleMenuActionForTag(int tag) {
  if (!window_object_ || !host_) return;
  std::shared_ptr<BrowserFrameWindow> keep = KeepAlive();
  if (window_object_->DispatchMenuCommand(tag)) return;
  if (!browser_) return;
  switch (tag) {
    case 31001:
      PerformClose();
      return;
    case 31011:
      browser_->ExecuteEditCommand(EditCommand::kCut);
      return;
    case 31012:
      browser_->ExecuteEditCommand(EditCommand::kCopy);
      return;
    case 31013:
      browser_->ExecuteEditCommand(EditCommand::kPaste);
      return;
    case 31014:
      browser_->ExecuteEditCommand(EditCommand::kUndo);
      return;
    case 31015:
      browser_->ExecuteEditCommand(EditCommand::kRedo);
      return;
    case 31016:
      browser_->ExecuteEditCommand(EditCommand::kSelectAll);
      return;
    default:
      return;
  }
}

void BrowserFrameWindow::Alert(const std::string& title, const std::string& message) {
  native_->RunAlert(title, message);
}

void BrowserFrameWindow::NotifyConsoleMessage(const std::string& console_log_path) {
  Alert("Console Messages", "Console messages will be written to " + console_log_path);
}

void BrowserFrameWindow::NotifyDownloadComplete(const std::string& file_name) {
  Alert("File Download", "File \"" + file_name + "\" downloaded successfully.");
}

void BrowserFrameWindow::NotifyDownloadError(const std::string& file_name) {
  Alert("File Download", "File \"" + file_name + "\" failed to download.");
}

// Navigation bar -------------------------------------------------------------

void BrowserFrameWindow::SetNavBarHidden(bool hide) {
  // A running animation first arrives at its end.
  if (native_->IsAnimating()) native_->FinishAnimation();
  ScreenRect frame = native_->Frame();
  if (hide) {
    if (nav_bar_hidden_) return;
    frame.y += kNavBarHeight;
    frame.height -= kNavBarHeight;
  } else {
    if (!nav_bar_hidden_) return;
    frame.y -= kNavBarHeight;
    frame.height += kNavBarHeight;
    native_->SetNavigationBarShown(true);
  }
  nav_bar_hidden_ = hide;
  if (hide) native_->SetNavigationBarShown(false);
  native_->AnimateFrame(frame, [this, hide]() { OnNavBarAnimationComplete(hide); });
}

void BrowserFrameWindow::OnNavBarAnimationComplete(bool hide) {
  if (hide) native_->SetNavigationBarShown(false);
}

void BrowserFrameWindow::OnNavBarStateChange(int flags) {
  native_->SetNavControlEnabled(NavControl::kBack, flags & 1);
  native_->SetNavControlEnabled(NavControl::kForward, flags & 2);
}

void BrowserFrameWindow::OnLoadingStateChange(bool loading) {
  if (loading) {
    native_->SetNavControlEnabled(NavControl::kBack, false);
    native_->SetNavControlEnabled(NavControl::kForward, false);
    native_->SetNavControlEnabled(NavControl::kStop, true);
    native_->SetNavControlEnabled(NavControl::kUrl, false);
  } else {
    native_->SetNavControlEnabled(NavControl::kBack, browser_ && browser_->CanGoBack());
    native_->SetNavControlEnabled(NavControl::kForward, browser_ && browser_->CanGoForward());
    native_->SetNavControlEnabled(NavControl::kStop, false);
    native_->SetNavControlEnabled(NavControl::kUrl, true);
  }
  RegisterWindowOnce();
}

void BrowserFrameWindow::RegisterWindowOnce() {
  if (window_registration_state_ != 0 || !browser_ || detached_) return;
  std::shared_ptr<Frame> frame = browser_->GetMainFrame();
  const std::string url = frame ? frame->GetURL() : std::string();
  if (url.empty()) return;
  window_registration_state_ = 1;
  if (!IsInternalUrl(url) || IsBlankUrl(url)) {
    window_registration_state_ = 2;
    AppWindowList::GetInstance()->Add(window_object());
  }
}

void BrowserFrameWindow::HandleTakeFocus(bool next) {
  if (nav_bar_hidden_) {
    native_->FocusPage();
    return;
  }
  if (!next) {
    native_->FocusNavControl(NavControl::kUrl);
  } else if (native_->IsNavControlEnabled(NavControl::kBack)) {
    native_->FocusNavControl(NavControl::kBack);
  } else if (native_->IsNavControlEnabled(NavControl::kForward)) {
    native_->FocusNavControl(NavControl::kForward);
  } else {
    native_->FocusNavControl(NavControl::kReload);
  }
}

void BrowserFrameWindow::SetURL(const std::string& url) { native_->SetUrlText(url); }

void BrowserFrameWindow::GoBack() {
  if (browser_) browser_->GoBack();
}

void BrowserFrameWindow::GoForward() {
  if (browser_) browser_->GoForward();
}

void BrowserFrameWindow::Reload() {
  if (browser_) browser_->Reload();
}

void BrowserFrameWindow::StopLoading() {
  if (browser_) browser_->StopLoad();
}

void BrowserFrameWindow::TakeURLStringValue(const std::string& text) {
  if (!browser_) return;
  std::string url = text;
  if (!url.empty() && !HasScheme(url)) url = "http://" + url;
  // Only http and https reach the browser from the URL field.
  if (!BeginsWithWebScheme(url)) {
    NIMBRAL_TRACE(kTraceApp) << "BrowserFrameWindow: URL field ignores a non-web URL";
    return;
  }
  typed_url_ = url;
  if (std::shared_ptr<Frame> frame = browser_->GetMainFrame()) frame->LoadURL(url);
}

bool BrowserFrameWindow::TakeTypedNavigation(const std::string& url) {
  if (typed_url_.empty()) return false;
  // The engine may add the root path to a bare host.
  bool typed = url == typed_url_ || url == typed_url_ + "/";
  typed_url_.clear();
  return typed;
}

void BrowserFrameWindow::OnNavButton(NavControl control) {
  switch (control) {
    case NavControl::kBack:
      GoBack();
      return;
    case NavControl::kForward:
      GoForward();
      return;
    case NavControl::kReload:
      Reload();
      return;
    case NavControl::kStop:
      StopLoading();
      return;
    case NavControl::kUrl:
      return;
  }
}

void BrowserFrameWindow::OnUrlEntered(const std::string& text) { TakeURLStringValue(text); }

}  // namespace nimbral
