#include "api/WindowObject.h"

#include <cmath>

#include "api/DisplayDescriptor.h"
#include "api/ScriptBinding.h"
#include "api/UserAttention.h"
#include "core/NimbralSwitches.h"
#include "platform/Screens.h"

namespace nimbral {

const char kNotBoundWindowObject[] = "This is not a bound window object.";

namespace {

const char kInvalidDisplayId[] = "invalid displayId";

int Truncate(double value) { return static_cast<int>(std::trunc(value)); }

}  // namespace

// What script objects hold: the window object while it is bound.
struct WindowObjectImpl::Binding : public CefBase {
  WindowObjectImpl* window = nullptr;
};

struct WindowObjectImpl::Members {
  using M = ScriptMember<WindowObjectImpl>;
  using Window = WindowObjectImpl;
  using Value = const CefRefPtr<CefV8Value>&;
  static constexpr ArgType kInt = ArgType::kInt;

  static CefRefPtr<CefV8Value> Int(int value) { return CefV8Value::CreateInt(value); }
  static CefRefPtr<CefV8Value> Bool(bool value) { return CefV8Value::CreateBool(value); }
  static ScreenRect Frame(const Window& window) { return window.frame_->native().Frame(); }

  static CefRefPtr<CefV8Value> Name(Window& window) {
    return CefV8Value::CreateString(MakeString(window.name_));
  }
  static void SetName(Window& window, Value value) {
    if (value->IsString()) window.name_ = ToUtf8(value->GetStringValue());
  }
  static void Ignore(Window&, Value) {}  // accepted, no effect

  // A boolean write turns the window's state on or off; anything else is ignored.
  template <void (NativeWindow::*kOn)(), void (NativeWindow::*kOff)()>
  static void Switch(Window& window, Value value) {
    if (!value->IsBool()) return;
    NativeWindow& native = window.frame_->native();
    (native.*(value->GetBoolValue() ? kOn : kOff))();
  }

  // rect[, excludePointer]: a second argument that is no boolean throws,
  // and the answer is given all the same.
  static void IsRectVisibleToUser(Window& window, ScriptCall& call) {
    bool exclude_pointer = true;
    if (call.size() == 2) {
      if (call[1]->IsBool()) {
        exclude_pointer = call.Bool(1);
      } else {
        call.Throw(kInvalidArgumentType);
      }
    }
    call.Return(Bool(window.IsRectVisibleToUser(call[0], exclude_pointer)));
  }

  static constexpr M kTable[] = {
      M::ReadWrite(
          "autoSnapToEdgeThreshold", [](Window& window) { return Int(window.snap_threshold_); },
          [](Window& window, Value value) {
            if (value->IsString() || value->IsDouble())
              window.snap_threshold_ = value->GetIntValue();
          }),
      M::Function("bringToForeground",
                  [](Window& window, ScriptCall&) { window.BringToForeground(); }),
      // [displayId]
      M::Function("center", Between(0, 1, kInt),
                  [](Window& window, ScriptCall& call) { window.Center(call); }),
      M::Function("cloak", [](Window& window, ScriptCall& call) { window.Cloak(call); }),
      M::Function("close", [](Window& window, ScriptCall&) { window.frame_->PerformClose(); }),
      M::Function("createMenu", [](Window& window, ScriptCall& call) { window.CreateMenu(call); }),
      M::Function("deminiaturize",
                  [](Window& window, ScriptCall&) { window.frame_->native().Deminimize(); }),
      M::ReadOnly("display", [](Window& window) { return window.Display(); }),
      // [displayId or animate] or (displayId, animate): types checked in code.
      M::Function("fitToScreen", Between(0, 2),
                  [](Window& window, ScriptCall& call) { window.FitToScreen(call); }),
      M::ReadOnly("height", [](Window& window) { return Int(Truncate(Frame(window).height)); }),
      M::ReadWrite(
          "isActive", [](Window& window) { return Bool(window.IsActive()); },
          [](Window& window, Value value) {
            if (value->IsBool() && value->GetBoolValue()) window.BringToForeground();
          }),
      M::ReadWrite(
          "isEnabled", [](Window&) { return Bool(true); }, &Ignore),
      M::ReadWrite(
          "isMiniaturized",
          [](Window& window) { return Bool(window.frame_->native().IsMinimized()); },
          &Switch<&NativeWindow::Minimize, &NativeWindow::Deminimize>),
      M::ReadWrite(
          "isOwned", [](Window& window) { return Bool(window.owned_); }, &Ignore),
      M::Function("isRectVisibleToUser", Between(1, 2, ArgType::kObject), &IsRectVisibleToUser),
      M::ReadWrite(
          "isVisible", [](Window& window) { return Bool(window.frame_->native().IsVisible()); },
          &Switch<&NativeWindow::Present, &NativeWindow::Hide>),
      M::ReadWrite(
          "isZoomed", [](Window& window) { return Bool(window.frame_->native().IsMaximized()); },
          [](Window& window, Value value) {
            if (value->IsBool() && value->GetBoolValue() != window.frame_->native().IsMaximized()) {
              window.SetZoomed(value->GetBoolValue());
            }
          }),
      M::ReadWriteChecked(
          "menu", [](Window& window) { return window.EnsureMenu()->CreateScriptValue(); },
          [](Window& window, Value value, CefString& exception) {
            window.EnsureMenu()->Assign(value, &exception);
            return true;
          }),
      M::Function("miniaturize",
                  [](Window& window, ScriptCall&) { window.frame_->native().Minimize(); }),
      M::Function(
          "moveTo", Exactly(kInt, kInt),
          [](Window& window, ScriptCall& call) { window.MoveTo(call.Int(0), call.Int(1)); }),
      M::ReadWrite("name", &Name, &SetName),
      M::ReadWrite(
          "onclose", [](Window& window) { return CallbackValue(window.close_callback_); },
          [](Window& window, Value value) { StoreCallback(window.close_callback_, value); }),
      M::ReadWrite(
          "oncontextmenu",
          [](Window& window) { return CallbackValue(window.context_menu_callback_); },
          [](Window& window, Value value) { StoreCallback(window.context_menu_callback_, value); }),
      M::ReadWrite(
          "onmove", [](Window& window) { return CallbackValue(window.move_callback_); },
          [](Window& window, Value value) { StoreCallback(window.move_callback_, value); }),
      M::Function("resizeBy", AtLeast(2, kInt, kInt),
                  [](Window& window, ScriptCall& call) { window.Resize(call, true); }),
      M::Function("resizeTo", AtLeast(2, kInt, kInt),
                  [](Window& window, ScriptCall& call) { window.Resize(call, false); }),
      M::Function("setExtraPixels", Exactly(kInt, kInt),
                  [](Window& window, ScriptCall& call) {
                    window.extra_width_ = call.Int(0);
                    window.extra_height_ = call.Int(1);
                  }),
      M::Function("setMenuCallbacks",
                  [](Window& window, ScriptCall& call) { window.SetMenuCallbacks(call); }),
      M::Function("setMinContentSize", Exactly(kInt, kInt),
                  [](Window& window, ScriptCall& call) {
                    window.frame_->SetContentMinSize(call.Int(0), call.Int(1));
                  }),
      M::Function("setStandardSize", Exactly(kInt, kInt),
                  [](Window& window, ScriptCall& call) {
                    window.frame_->SetStandardSize(call.Int(0), call.Int(1));
                  }),
      M::Function("showPopupMenu", Between(3, 4, ArgType::kAny, kInt, kInt),
                  [](Window& window, ScriptCall& call) { window.ShowPopupMenu(call); }),
      M::Function("signal", [](Window& window, ScriptCall& call) { window.Signal(call); }),
      M::ReadOnly("systemTray", [](Window&) { return CefV8Value::CreateUndefined(); }),
      M::ReadWrite("title", &Name, &SetName),
      M::ReadOnly("width", [](Window& window) { return Int(Truncate(Frame(window).width)); }),
      M::ReadOnly("x", [](Window& window) { return Int(Truncate(Frame(window).x)); }),
      M::ReadOnly(
          "y", [](Window& window) { return Int(window.frame_->FlipY(Truncate(Frame(window).y))); }),
      M::Function("zoom",
                  [](Window& window, ScriptCall&) {
                    window.SetZoomed(!window.frame_->native().IsMaximized());
                  }),
  };
  static_assert(IsSortedTable(kTable), "sorted by name");
};

// Calls on a script object whose window is gone throw; its properties are
// not served. The window object stays alive while a member runs, as a
// callback inside may close the window.
class WindowObjectImpl::Binder : public ScriptBinder<WindowObjectImpl> {
 public:
  explicit Binder(std::shared_ptr<Binding> binding)
      : ScriptBinder(Members::kTable, static_cast<WindowObjectImpl*>(nullptr)),
        binding_(std::move(binding)) {}

 protected:
  WindowObjectImpl* Target() override {
    WindowObjectImpl* window = binding_->window;
    return window && window->frame_ ? window : nullptr;
  }

  bool Call(const Member& member, ScriptCall& call) override {
    WindowObjectImpl* window = Target();
    if (!window) {
      call.Throw(kNotBoundWindowObject);
      return true;
    }
    NIMBRAL_TRACE(kTraceApp) << " WindowObject:TheV8Handler::Execute \"" << member.name << "\"";
    std::shared_ptr<WindowObjectImpl> keep = window->shared_from_this();
    return Run(member, *window, call);
  }

  bool Store(const Member& member, WindowObjectImpl& window, const CefRefPtr<CefV8Value>& value,
             CefString& exception) override {
    std::shared_ptr<WindowObjectImpl> keep = window.shared_from_this();
    return ScriptBinder::Store(member, window, value, exception);
  }

 private:
  std::shared_ptr<Binding> binding_;
};

WindowObjectImpl::WindowObjectImpl(std::shared_ptr<Browser> browser, WindowFrame* frame)
    : browser_(std::move(browser)), frame_(frame), binding_(std::make_shared<Binding>()) {
  binding_->window = this;
  binder_ = std::make_shared<Binder>(binding_);
}

WindowObjectImpl::~WindowObjectImpl() { binding_->window = nullptr; }

CefRefPtr<CefV8Value> WindowObjectImpl::CreateScriptObject() {
  CefRefPtr<CefV8Value> object = binder_->CreateObject();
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

void WindowObjectImpl::BringToForeground() { frame_->native().Present(); }

void WindowObjectImpl::SetZoomed(bool zoomed) {
  if (zoomed) {
    frame_->native().Maximize();
  } else {
    frame_->native().Unmaximize();
  }
}

void WindowObjectImpl::Center(ScriptCall& call) {
  const std::vector<Screen> screens = Screens::Default().List();
  if (call.size() == 1) {
    const int id = call.Int(0);
    if (!ScreenWithId(screens, id)) return call.Throw(kInvalidDisplayId);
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

void WindowObjectImpl::FitToScreen(ScriptCall& call) {
  bool animate = false;
  if (call.size() == 1) {
    if (call[0]->IsInt()) {
      const int id = call.Int(0);
      if (!ScreenWithId(Screens::Default().List(), id)) {
        return call.Throw(kInvalidDisplayId);
      }
      frame_->PinToScreenWithId(id);
    } else if (call[0]->IsBool()) {
      animate = call.Bool(0);
    } else {
      return call.Throw(kInvalidArgumentType);
    }
  } else if (call.size() == 2) {
    // The id is not checked in this form; wrong types make the call do nothing.
    if (!call[0]->IsInt() || !call[1]->IsBool()) return;
    frame_->PinToScreenWithId(call.Int(0));
    animate = call.Bool(1);
  }
  // The move callback may have closed the window.
  if (frame_) frame_->ResizeBy(0, 0, animate);
}

void WindowObjectImpl::Cloak(ScriptCall& call) {
  if (call.size() == 0) {
    return call.Return(CefV8Value::CreateBool(cloaked_));
  }
  const CefRefPtr<CefV8Value>& argument = call[0];
  if (argument->IsBool()) {
    Uncloak();
    return;
  }
  if (!argument->IsFunction()) return call.Throw(kInvalidArgumentType);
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

void WindowObjectImpl::Resize(const ScriptCall& call, bool by) {
  const int w = call.Int(0);
  const int h = call.Int(1);
  const bool animate = call.size() > 2 && call[2]->IsBool() && call.Bool(2);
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

void WindowObjectImpl::Signal(ScriptCall& call) {
  if (call.size() > 1) return call.Throw(kInvalidArgumentType);
  UserAttention* attention = GetUserAttention();
  if (call.size() == 0 || call[0]->IsBool()) {
    const bool request = call.size() != 0 && call.Bool(0);
    if (!attention) return;
    if (request) {
      attention->RequestRepeated(3, 60000);
    } else {
      attention->Cancel();
    }
    return;
  }
  if (!call[0]->IsObject() || call[0]->IsArray() || call[0]->IsFunction()) {
    return call.Throw(kInvalidArgumentType);
  }
  const CefRefPtr<CefV8Value>& request = call[0];
  if (GetIntOption(request, "requestType", 0) != 0) {
    if (attention) attention->RequestOnce();
    return;
  }
  const int limit = GetIntOption(request, "macLimit", 3);
  const int rate = GetIntOption(request, "macRate", 60000);
  if (attention) attention->RequestRepeated(limit, rate);
}

void WindowObjectImpl::SetMenuCallbacks(ScriptCall& call) {
  if (call.size() != 0 && call.size() != 2) {
    return call.Throw(kInvalidArgumentCount);
  }
  menu_context_.reset();
  menu_command_callback_.reset();
  menu_update_callback_.reset();
  if (call.size() == 0) return;
  if (call[0]->IsFunction()) menu_command_callback_ = call[0];
  if (call[1]->IsFunction()) menu_update_callback_ = call[1];
  if (menu_command_callback_ || menu_update_callback_) {
    menu_context_ = CefV8Context::GetCurrentContext();
  }
}

// Properties ---------------------------------------------------------------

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
