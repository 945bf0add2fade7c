#include "api/WindowObject.h"

#include <cmath>

#include "api/BridgeUtil.h"
#include "api/DisplayDescriptor.h"
#include "api/UserAttention.h"
#include "api/WindowObjectMembers.h"
#include "core/NimbralSwitches.h"
#include "platform/Screens.h"

namespace nimbral {

using namespace window_members;

const char kNotBoundWindowObject[] = "This is not a bound window object.";

namespace {

const char kInvalidDisplayId[] = "invalid displayId";

const MemberEntry kWindowMembers[] = {
    {"autoSnapToEdgeThreshold", kMemberReadWriteProperty},
    {"bringToForeground", kMemberFunction},
    {"center", kMemberFunction},
    {"cloak", kMemberFunction},
    {"close", kMemberFunction},
    {"createMenu", kMemberFunction},
    {"deminiaturize", kMemberFunction},
    {"display", kMemberReadOnlyProperty},
    {"fitToScreen", kMemberFunction},
    {"height", kMemberReadOnlyProperty},
    {"isActive", kMemberReadWriteProperty},
    {"isEnabled", kMemberReadWriteProperty},
    {"isMiniaturized", kMemberReadWriteProperty},
    {"isOwned", kMemberReadWriteProperty},
    {"isRectVisibleToUser", kMemberFunction},
    {"isVisible", kMemberReadWriteProperty},
    {"isZoomed", kMemberReadWriteProperty},
    {"menu", kMemberReadWriteProperty},
    {"miniaturize", kMemberFunction},
    {"moveTo", kMemberFunction},
    {"name", kMemberReadWriteProperty},
    {"onclose", kMemberReadWriteProperty},
    {"oncontextmenu", kMemberReadWriteProperty},
    {"onmove", kMemberReadWriteProperty},
    {"resizeBy", kMemberFunction},
    {"resizeTo", kMemberFunction},
    {"setExtraPixels", kMemberFunction},
    {"setMenuCallbacks", kMemberFunction},
    {"setMinContentSize", kMemberFunction},
    {"setStandardSize", kMemberFunction},
    {"showPopupMenu", kMemberFunction},
    {"signal", kMemberFunction},
    {"systemTray", kMemberReadOnlyProperty},
    {"title", kMemberReadWriteProperty},
    {"width", kMemberReadOnlyProperty},
    {"x", kMemberReadOnlyProperty},
    {"y", kMemberReadOnlyProperty},
    {"zoom", kMemberFunction},
};
static_assert(sizeof(kWindowMembers) / sizeof(kWindowMembers[0]) == kWindowMemberCount,
              "one row per member");

int Truncate(double value) { return static_cast<int>(std::trunc(value)); }

// Exactly two integers; sets the exception otherwise.
bool TwoInts(const CefV8ValueList& arguments, CefString& exception) {
  if (arguments.size() != 2) {
    SetException(exception, kInvalidArgumentCount);
    return false;
  }
  if (!arguments[0]->IsInt() || !arguments[1]->IsInt()) {
    SetException(exception, kInvalidArgumentType);
    return false;
  }
  return true;
}

}  // namespace

// What script objects hold: the window object while it is bound.
struct WindowObjectImpl::Binding : public CefBase {
  WindowObjectImpl* window = nullptr;
};

class WindowObjectImpl::Handler : public CefV8Handler {
 public:
  explicit Handler(std::shared_ptr<Binding> binding) : binding_(std::move(binding)) {}

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    const std::string member = ToUtf8(name);
    const int index = FindMember(kWindowMembers, kWindowMemberCount, member.c_str());
    if (index < 0 || kWindowMembers[index].kind != kMemberFunction) return false;
    WindowObjectImpl* window = binding_->window;
    if (!window || !window->frame_) {
      SetException(exception, kNotBoundWindowObject);
      return true;
    }
    NIMBRAL_TRACE(kTraceApp) << " WindowObject:TheV8Handler::Execute \"" << member << "\"";
    // Keeps the window object alive while a callback inside closes the window.
    std::shared_ptr<WindowObjectImpl> keep = window->shared_from_this();
    return window->Execute(index, arguments, retval, exception);
  }

 private:
  std::shared_ptr<Binding> binding_;
};

class WindowObjectImpl::Accessor : public CefV8Accessor {
 public:
  explicit Accessor(std::shared_ptr<Binding> binding) : binding_(std::move(binding)) {}

  bool Get(const CefString& name, const CefRefPtr<CefV8Value> object, CefRefPtr<CefV8Value>& retval,
           CefString& exception) override {
    const int index = FindMember(kWindowMembers, kWindowMemberCount, ToUtf8(name).c_str());
    if (index < 0 || kWindowMembers[index].kind == kMemberFunction) return false;
    WindowObjectImpl* window = binding_->window;
    if (!window || !window->frame_) return false;
    return window->Get(index, retval);
  }

  bool Set(const CefString& name, const CefRefPtr<CefV8Value> object,
           const CefRefPtr<CefV8Value> value, CefString& exception) override {
    const int index = FindMember(kWindowMembers, kWindowMemberCount, ToUtf8(name).c_str());
    if (index < 0 || kWindowMembers[index].kind != kMemberReadWriteProperty) return false;
    WindowObjectImpl* window = binding_->window;
    if (!window || !window->frame_) return false;
    std::shared_ptr<WindowObjectImpl> keep = window->shared_from_this();
    if (index == kMenu) {
      window->SetMenuProperty(index, value, &exception);
    } else {
      window->Set(index, value);
    }
    return true;
  }

 private:
  std::shared_ptr<Binding> binding_;
};

WindowObjectImpl::WindowObjectImpl(std::shared_ptr<Browser> browser, WindowFrame* frame)
    : browser_(std::move(browser)), frame_(frame), binding_(std::make_shared<Binding>()) {
  binding_->window = this;
  handler_ = std::make_shared<Handler>(binding_);
  accessor_ = std::make_shared<Accessor>(binding_);
}

WindowObjectImpl::~WindowObjectImpl() { binding_->window = nullptr; }

CefRefPtr<CefV8Value> WindowObjectImpl::CreateScriptObject() {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(accessor_);
  AddMembers(object, kWindowMembers, kWindowMemberCount, handler_);
  object->SetUserData(binding_);
  return object;
}

std::shared_ptr<WindowObjectImpl> WindowObjectImpl::FromScriptObject(CefRefPtr<CefV8Value> value) {
  if (!value || !value->IsObject()) return nullptr;
  auto binding = std::dynamic_pointer_cast<Binding>(value->GetUserData());
  if (!binding || !binding->window) return nullptr;
  return binding->window->shared_from_this();
}

// Functions --------------------------------------------------------------

bool WindowObjectImpl::Execute(int index, const CefV8ValueList& arguments,
                               CefRefPtr<CefV8Value>& retval, CefString& exception) {
  NativeWindow& native = frame_->native();
  switch (index) {
    case kBringToForeground:
      BringToForeground();
      return true;
    case kCenter:
      Center(arguments, exception);
      return true;
    case kCloak:
      Cloak(arguments, retval, exception);
      return true;
    case kClose:
      frame_->PerformClose();
      return true;
    case kDeminiaturize:
      native.Deminimize();
      return true;
    case kFitToScreen:
      FitToScreen(arguments, exception);
      return true;
    case kIsRectVisibleToUser: {
      if (arguments.empty() || arguments.size() > 2) {
        SetException(exception, kInvalidArgumentCount);
        return true;
      }
      if (!arguments[0]->IsObject()) {
        SetException(exception, kInvalidArgumentType);
        return true;
      }
      bool exclude_pointer = true;
      if (arguments.size() == 2) {
        if (arguments[1]->IsBool()) {
          exclude_pointer = arguments[1]->GetBoolValue();
        } else {
          SetException(exception, kInvalidArgumentType);
        }
      }
      retval = CefV8Value::CreateBool(IsRectVisibleToUser(arguments[0], exclude_pointer));
      return true;
    }
    case kMiniaturize:
      native.Minimize();
      return true;
    case kMoveTo:
      if (TwoInts(arguments, exception)) {
        MoveTo(arguments[0]->GetIntValue(), arguments[1]->GetIntValue());
      }
      return true;
    case kResizeBy:
    case kResizeTo:
      Resize(arguments, index == kResizeBy, exception);
      return true;
    case kSetExtraPixels:
      if (TwoInts(arguments, exception)) {
        extra_width_ = arguments[0]->GetIntValue();
        extra_height_ = arguments[1]->GetIntValue();
      }
      return true;
    case kSetMenuCallbacks:
      SetMenuCallbacks(arguments, exception);
      return true;
    case kSetMinContentSize:
      if (TwoInts(arguments, exception)) {
        frame_->SetContentMinSize(arguments[0]->GetIntValue(), arguments[1]->GetIntValue());
      }
      return true;
    case kSetStandardSize:
      if (TwoInts(arguments, exception)) {
        frame_->SetStandardSize(arguments[0]->GetIntValue(), arguments[1]->GetIntValue());
      }
      return true;
    case kSignal:
      Signal(arguments, exception);
      return true;
    case kZoom:
      SetZoomed(!native.IsMaximized());
      return true;
    default:
      return ExecuteMenuMember(index, arguments, retval, exception);
  }
}

void WindowObjectImpl::BringToForeground() { frame_->native().Present(); }

void WindowObjectImpl::SetZoomed(bool zoomed) {
  if (zoomed) {
    frame_->native().Maximize();
  } else {
    frame_->native().Unmaximize();
  }
}

void WindowObjectImpl::Center(const CefV8ValueList& arguments, CefString& exception) {
  if (arguments.size() > 1) return SetException(exception, kInvalidArgumentCount);
  const std::vector<Screen> screens = Screens::Default().List();
  if (arguments.size() == 1) {
    if (!arguments[0]->IsInt()) return SetException(exception, kInvalidArgumentType);
    const int id = arguments[0]->GetIntValue();
    if (!ScreenWithId(screens, id)) return SetException(exception, kInvalidDisplayId);
    frame_->PinToScreenWithId(id);
    // The move callback may have closed the window.
    if (!frame_) return;
  }
  // Centred in the work area of the window's screen.
  const ScreenRect frame = frame_->native().Frame();
  std::optional<Screen> screen = ScreenOfFrame(screens, frame);
  if (!screen) screen = FirstScreen(screens);
  if (!screen) return;
  const ScreenRect& area = screen->visible_frame;
  ScreenRect centred = frame;
  centred.x = std::floor(area.x + (area.width - frame.width) / 2);
  centred.y = std::floor(area.y + (area.height - frame.height) / 2);
  frame_->native().SetFrameOrigin(centred.x, centred.y);
}

void WindowObjectImpl::FitToScreen(const CefV8ValueList& arguments, CefString& exception) {
  if (arguments.size() > 2) return SetException(exception, kInvalidArgumentCount);
  bool animate = false;
  if (arguments.size() == 1) {
    if (arguments[0]->IsInt()) {
      const int id = arguments[0]->GetIntValue();
      if (!ScreenWithId(Screens::Default().List(), id)) {
        return SetException(exception, kInvalidDisplayId);
      }
      frame_->PinToScreenWithId(id);
    } else if (arguments[0]->IsBool()) {
      animate = arguments[0]->GetBoolValue();
    } else {
      return SetException(exception, kInvalidArgumentType);
    }
  } else if (arguments.size() == 2) {
    // The id is not checked in this form; wrong types make the call do nothing.
    if (!arguments[0]->IsInt() || !arguments[1]->IsBool()) return;
    frame_->PinToScreenWithId(arguments[0]->GetIntValue());
    animate = arguments[1]->GetBoolValue();
  }
  // The move callback may have closed the window.
  if (frame_) frame_->ResizeBy(0, 0, animate);
}

void WindowObjectImpl::Cloak(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                             CefString& exception) {
  if (arguments.empty()) {
    retval = CefV8Value::CreateBool(cloaked_);
    return;
  }
  const CefRefPtr<CefV8Value>& argument = arguments[0];
  if (argument->IsBool()) {
    Uncloak();
    return;
  }
  if (!argument->IsFunction()) return SetException(exception, kInvalidArgumentType);
  if (frame_->native().IsMinimized()) {
    CefRefPtr<CefV8Value> ignored;
    CefString thrown;
    argument->ExecuteFunction(nullptr, {}, ignored, thrown, false);
    return;
  }
  if (cloaked_) return;
  cloaked_ = true;
  cloak_callback_ = std::make_shared<CefV8Callback>(CefV8Context::GetCurrentContext(), argument);
  std::weak_ptr<WindowObjectImpl> weak = shared_from_this();
  frame_->native().ShowCloak([weak]() {
    if (auto window = weak.lock()) window->OnCloakPainted();
  });
}

void WindowObjectImpl::OnCloakPainted() {
  if (!cloaked_ || !frame_) return;
  frame_->HideBrowser(true);
  std::shared_ptr<CefV8Callback> callback = cloak_callback_;
  Fire(callback);
}

void WindowObjectImpl::Uncloak() {
  if (!cloaked_) return;
  cloaked_ = false;
  cloak_callback_.reset();
  if (!frame_) return;
  frame_->native().HideCloak();
  frame_->HideBrowser(false);
}

void WindowObjectImpl::Resize(const CefV8ValueList& arguments, bool by, CefString& exception) {
  if (arguments.size() < 2) return SetException(exception, kInvalidArgumentCount);
  if (!arguments[0]->IsInt() || !arguments[1]->IsInt()) {
    return SetException(exception, kInvalidArgumentType);
  }
  const int w = arguments[0]->GetIntValue();
  const int h = arguments[1]->GetIntValue();
  const bool animate =
      arguments.size() > 2 && arguments[2]->IsBool() && arguments[2]->GetBoolValue();
  if (by) {
    NIMBRAL_TRACE(kTraceApp) << "WindowObjectImpl::Resize by"
                             << " w:" << w << " h:" << h;
    frame_->ResizeBy(w, h, animate);
    return;
  }
  NIMBRAL_TRACE(kTraceApp) << "WindowObjectImpl::Resize"
                           << " w:" << w << " h:" << h;
  const ScreenRect content =
      frame_->AdjustBrowserRectToContentViewRect({0, 0, double(w), double(h)});
  const ScreenRect wanted = FrameRectForContentRect(content, frame_->native().Extents());
  const ScreenRect current = frame_->native().Frame();
  ScreenRect frame = current;
  frame.y = current.y + current.height - wanted.height;
  frame.width = wanted.width;
  frame.height = wanted.height;
  frame_->ApplyFrame(frame_->ConstrainFrame(frame), animate);
}

void WindowObjectImpl::MoveTo(int x, int y) {
  NIMBRAL_TRACE(kTraceApp) << "WindowObjectImpl::MoveTo"
                           << " x:" << x << " y:" << y;
  frame_->native().SetFrameOrigin(x, frame_->FlipY(y));
}

bool WindowObjectImpl::IsRectVisibleToUser(CefRefPtr<CefV8Value> rect, bool exclude_pointer) const {
  const NativeWindow& native = frame_->native();
  if (!native.IsVisible()) return false;
  const FramePoint p1 =
      frame_->ConvertWebToScreen(GetIntOption(rect, "left", 0), GetIntOption(rect, "top", 0));
  const FramePoint p2 =
      frame_->ConvertWebToScreen(GetIntOption(rect, "right", 0), GetIntOption(rect, "bottom", 0));
  const double cx = (p1.x + p2.x) / 2;
  const double cy = (p1.y + p2.y) / 2;
  const FramePoint samples[] = {{cx, cy},
                                {p1.x + 1, p1.y - 1},
                                {p2.x - 1, p1.y - 1},
                                {p1.x + 1, p2.y + 1},
                                {p2.x - 1, p2.y + 1},
                                {cx, p1.y - 1},
                                {cx, p2.y + 1},
                                {p1.x + 1, cy},
                                {p2.x - 1, cy}};
  const std::vector<Screen> screens = Screens::Default().List();
  const ScreenRect page = frame_->VisibleWebFrame();
  for (const FramePoint& point : samples) {
    if (!native.IsTopmostAt(point.x, point.y)) return false;
    if (ScreenIdAtPoint(screens, Truncate(point.x), Truncate(point.y)) == 0) return false;
    if (!page.Contains(point.x, point.y)) return false;
  }
  if (exclude_pointer) {
    double x = 0;
    double y = 0;
    const ScreenRect area = {p1.x, p2.y, p2.x - p1.x, p1.y - p2.y};
    if (WindowSystem::Default().PointerPosition(&x, &y) && area.Contains(x, y)) return false;
  }
  return true;
}

void WindowObjectImpl::Signal(const CefV8ValueList& arguments, CefString& exception) {
  if (arguments.size() > 1) return SetException(exception, kInvalidArgumentType);
  UserAttention* attention = GetUserAttention();
  if (arguments.empty() || arguments[0]->IsBool()) {
    const bool request = !arguments.empty() && arguments[0]->GetBoolValue();
    if (!attention) return;
    if (request) {
      attention->RequestRepeated(3, 60000);
    } else {
      attention->Cancel();
    }
    return;
  }
  if (!arguments[0]->IsObject() || arguments[0]->IsArray() || arguments[0]->IsFunction()) {
    return SetException(exception, kInvalidArgumentType);
  }
  const CefRefPtr<CefV8Value>& request = arguments[0];
  if (GetIntOption(request, "requestType", 0) != 0) {
    if (attention) attention->RequestOnce();
    return;
  }
  const int limit = GetIntOption(request, "macLimit", 3);
  const int rate = GetIntOption(request, "macRate", 60000);
  if (attention) attention->RequestRepeated(limit, rate);
}

void WindowObjectImpl::SetMenuCallbacks(const CefV8ValueList& arguments, CefString& exception) {
  if (!arguments.empty() && arguments.size() != 2) {
    return SetException(exception, kInvalidArgumentCount);
  }
  menu_context_.reset();
  menu_command_callback_.reset();
  menu_update_callback_.reset();
  if (arguments.empty()) return;
  if (arguments[0]->IsFunction()) menu_command_callback_ = arguments[0];
  if (arguments[1]->IsFunction()) menu_update_callback_ = arguments[1];
  if (menu_command_callback_ || menu_update_callback_) {
    menu_context_ = CefV8Context::GetCurrentContext();
  }
}

// Properties ---------------------------------------------------------------

bool WindowObjectImpl::Get(int index, CefRefPtr<CefV8Value>& retval) {
  const NativeWindow& native = frame_->native();
  const ScreenRect frame = native.Frame();
  switch (index) {
    case kAutoSnapToEdgeThreshold:
      retval = CefV8Value::CreateInt(snap_threshold_);
      return true;
    case kDisplay:
      retval = Display();
      return true;
    case kHeight:
      retval = CefV8Value::CreateInt(Truncate(frame.height));
      return true;
    case kIsActive:
      retval = CefV8Value::CreateBool(IsActive());
      return true;
    case kIsEnabled:
      retval = CefV8Value::CreateBool(true);
      return true;
    case kIsMiniaturized:
      retval = CefV8Value::CreateBool(native.IsMinimized());
      return true;
    case kIsOwned:
      retval = CefV8Value::CreateBool(owned_);
      return true;
    case kIsVisible:
      retval = CefV8Value::CreateBool(native.IsVisible());
      return true;
    case kIsZoomed:
      retval = CefV8Value::CreateBool(native.IsMaximized());
      return true;
    case kName:
    case kTitle:
      retval = CefV8Value::CreateString(MakeString(name_));
      return true;
    case kOnclose:
      retval = CallbackValue(close_callback_);
      return true;
    case kOncontextmenu:
      retval = CallbackValue(context_menu_callback_);
      return true;
    case kOnmove:
      retval = CallbackValue(move_callback_);
      return true;
    case kSystemTray:
      retval = CefV8Value::CreateUndefined();
      return true;
    case kWidth:
      retval = CefV8Value::CreateInt(Truncate(frame.width));
      return true;
    case kX:
      retval = CefV8Value::CreateInt(Truncate(frame.x));
      return true;
    case kY:
      retval = CefV8Value::CreateInt(frame_->FlipY(Truncate(frame.y)));
      return true;
    default:
      return GetMenuProperty(index, retval);
  }
}

void WindowObjectImpl::Set(int index, CefRefPtr<CefV8Value> value) {
  NativeWindow& native = frame_->native();
  switch (index) {
    case kAutoSnapToEdgeThreshold:
      if (value->IsString() || value->IsDouble()) snap_threshold_ = value->GetIntValue();
      return;
    case kIsActive:
      if (value->IsBool() && value->GetBoolValue()) BringToForeground();
      return;
    case kIsMiniaturized:
      if (!value->IsBool()) return;
      if (value->GetBoolValue()) {
        native.Minimize();
      } else {
        native.Deminimize();
      }
      return;
    case kIsVisible:
      if (!value->IsBool()) return;
      if (value->GetBoolValue()) {
        native.Present();
      } else {
        native.Hide();
      }
      return;
    case kIsZoomed:
      if (value->IsBool() && value->GetBoolValue() != native.IsMaximized()) {
        SetZoomed(value->GetBoolValue());
      }
      return;
    case kName:
    case kTitle:
      if (value->IsString()) name_ = ToUtf8(value->GetStringValue());
      return;
    case kOnclose:
      StoreCallback(close_callback_, value);
      return;
    case kOncontextmenu:
      StoreCallback(context_menu_callback_, value);
      return;
    case kOnmove:
      StoreCallback(move_callback_, value);
      return;
    default:
      SetMenuProperty(index, value);  // isEnabled, isOwned: accepted, no effect
      return;
  }
}

CefRefPtr<CefV8Value> WindowObjectImpl::Display() const {
  const std::vector<Screen> screens = Screens::Default().List();
  std::optional<Screen> screen = ScreenOfFrame(screens, frame_->native().Frame());
  if (!screen) return CefV8Value::CreateObject(nullptr);
  return CreateDisplayDescriptor(screens, *screen);
}

bool WindowObjectImpl::IsActive() const {
  if (!frame_) return false;
  const NativeWindow& native = frame_->native();
  return native.IsActive() && !native.IsMinimized() && native.IsVisible();
}

// Callbacks ------------------------------------------------------------------

CefRefPtr<CefV8Value> WindowObjectImpl::CallbackValue(
    const std::shared_ptr<CefV8Callback>& callback) {
  if (!callback || !callback->function()) return CefV8Value::CreateNull();
  return callback->function();
}

void WindowObjectImpl::StoreCallback(std::shared_ptr<CefV8Callback>& slot,
                                     CefRefPtr<CefV8Value> value) {
  if (value && value->IsFunction()) {
    slot = std::make_shared<CefV8Callback>(CefV8Context::GetCurrentContext(), value);
  } else {
    slot.reset();
  }
}

void WindowObjectImpl::Fire(const std::shared_ptr<CefV8Callback>& callback) {
  if (!callback) return;
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  callback->Call({}, retval, exception);
}

void WindowObjectImpl::FireOnMove() {
  NIMBRAL_TRACE(kTraceApp) << "WindowObjectImpl::FireOnMove";
  if (!move_callback_) return;
  NIMBRAL_TRACE(kTraceApp) << "    calling onmove listener...";
  std::shared_ptr<CefV8Callback> callback = move_callback_;
  Fire(callback);
}

void WindowObjectImpl::FireOnClose() {
  NIMBRAL_TRACE(kTraceApp) << "WindowObjectImpl::FireOnClose";
  if (!close_callback_) return;
  NIMBRAL_TRACE(kTraceApp) << "    calling onclose listener...";
  std::shared_ptr<CefV8Callback> callback = close_callback_;
  Fire(callback);
}

void WindowObjectImpl::OnDestroy() {
  NIMBRAL_TRACE(kTraceApp) << "WindowObjectImpl::OnDestroy";
  browser_.reset();
  cloak_callback_.reset();
  context_menu_callback_.reset();
  close_callback_.reset();
  move_callback_.reset();
  menu_context_.reset();
  menu_command_callback_.reset();
  menu_update_callback_.reset();
  ReleaseMenu();
  cloaked_ = false;
  frame_ = nullptr;
  binding_->window = nullptr;
}

}  // namespace nimbral
