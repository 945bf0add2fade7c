#include <gtest/gtest.h>

#include <functional>

#include "api/AppObject.h"
#include "api/AppWindowList.h"
#include "api/WindowObject.h"
#include "main/AttentionCycle.h"
#include "main/ClientHandler.h"
#include "main/FrameGeometry.h"
#include "main/WindowType.h"
#include "platform/PlainNativeWindow.h"
#include "tests/fakes/FakeEngine.h"
#include "tests/fakes/FakeScreens.h"

namespace nimbral {
namespace {

// The primary screen 1440 × 900 with a 30-pixel panel at the bottom.
std::vector<Screen> OneScreen() { return {FakeScreens::MakeScreen(7, true, 0, 0, 1440, 900, 30)}; }

TEST(FrameGeometryTest, FlipYIsItsOwnInverse) {
  const std::vector<Screen> screens = OneScreen();
  EXPECT_EQ(300, FlipY(0, 600, screens));
  EXPECT_EQ(0, FlipY(300, 600, screens));
  for (int y : {-50, 0, 17, 900}) EXPECT_EQ(y, FlipY(FlipY(y, 600.7, screens), 600.7, screens));
  // No screen: unchanged.
  EXPECT_EQ(42, FlipY(42, 600, {}));
  // The primary monitor need not sit at the origin of the desktop: only its
  // height matters, and a monitor on its left has negative x.
  std::vector<Screen> two = {FakeScreens::MakeScreen(1, true, 0, 0, 1920, 1080),
                             FakeScreens::MakeScreen(2, false, -1280, 56, 1280, 1024)};
  EXPECT_EQ(480, FlipY(0, 600, two));
}

TEST(FrameGeometryTest, ConstrainFrameTable) {
  const ScreenRect visible{0, 30, 1440, 870};
  FrameLimits limits;
  limits.extents = {1, 1, 24, 1};
  limits.min_content_width = 300;
  limits.min_content_height = 200;
  struct Case {
    const char* what;
    ScreenRect in;
    bool resizable;
    ScreenRect out;
  } cases[] = {
      {"inside stays", {100, 100, 800, 600}, true, {100, 100, 800, 600}},
      {"right edge pulled in", {1000, 100, 800, 600}, true, {640, 100, 800, 600}},
      {"left edge not clamped", {-300, 100, 800, 600}, true, {-300, 100, 800, 600}},
      {"too wide: narrowed to the visible frame", {100, 100, 2000, 600}, true, {0, 100, 1440, 600}},
      {"bottom edge raised", {100, -200, 800, 600}, true, {100, 30, 800, 600}},
      {"top edge lowered into the visible frame", {100, 800, 800, 600}, true, {100, 300, 800, 600}},
      {"minimum content size", {100, 100, 50, 50}, true, {100, 100, 302, 225}},
      {"too tall, resizable: shrinks", {100, 100, 800, 2000}, true, {100, 30, 800, 870}},
      {"too tall, fixed: clamped as well", {100, 100, 800, 2000}, false, {100, 30, 800, 870}},
      {"absurd size", {0, 0, 100000, 70000}, true, {0, 30, 1440, 870}},
  };
  for (const Case& c : cases) {
    limits.resizable = c.resizable;
    EXPECT_EQ(c.out, ConstrainFrame(c.in, limits, visible)) << c.what;
  }
  // Without a screen the frame is only kept at least 1 × 1 and its right
  // edge pulled to 0.
  EXPECT_EQ((ScreenRect{0, 50, 1, 1}), ConstrainFrame({50, 50, -10, -10}, {}, {}));
}

TEST(FrameGeometryTest, VisibleFrameForAWindowAndContentThatFits) {
  std::vector<Screen> two = OneScreen();
  two.push_back(FakeScreens::MakeScreen(8, false, 1440, 0, 1280, 1024));
  const ScreenRect primary = two[0].visible_frame;
  struct {
    const char* what;
    ScreenRect frame;
    ScreenRect visible;
  } places[] = {
      {"on the primary screen", {100, 100, 800, 600}, primary},
      {"mostly on the second screen", {1300, 100, 800, 600}, two[1].visible_frame},
      {"off every screen: the primary one", {0, -40000, 32767, 100}, primary},
  };
  for (const auto& c : places) EXPECT_EQ(c.visible, VisibleFrameFor(two, c.frame)) << c.what;
  EXPECT_EQ(ScreenRect(), VisibleFrameFor({}, {0, 0, 10, 10}));

  const FrameExtents extents{1, 1, 24, 1};  // content room on the primary: 1438 × 845
  struct {
    const char* what;
    ScreenRect visible;
    double least, width, height;
    double fitted_width, fitted_height;
  } sizes[] = {
      {"fits", primary, 1, 800, 600, 800, 600},
      {"2^31 - 1", primary, 1, 2147483647.0, 2147483647.0, 1438, 845},
      {"10^9 by 300", primary, 1, 1e9, 300, 1438, 300},
      {"20000", primary, 0, 20000, 20000, 1438, 845},
      {"negative and zero", primary, 1, -5, 0, 1, 1},
      {"minimum may be 0", primary, 0, 0, 0, 0, 0},
      {"no screen: only the least", ScreenRect(), 1, 2147483647.0, -3, 2147483647.0, 1},
  };
  for (const auto& c : sizes) {
    double width = c.width;
    double height = c.height;
    FitContentSize(c.visible, extents, c.least, &width, &height);
    EXPECT_EQ(c.fitted_width, width) << c.what;
    EXPECT_EQ(c.fitted_height, height) << c.what;
  }
}

// A client handler on the fake engine, with one screen; windows keep their
// state in memory (no window system).
class FrameWindowTest : public ::testing::Test {
 protected:
  FrameWindowTest() {
    screens_.screens = OneScreen();
    AppWindowList::GetInstance()->ResetForTesting();
    AppObjectImpl::GetInstance()->ResetForTesting();
  }
  ~FrameWindowTest() override { AppWindowList::GetInstance()->ResetForTesting(); }

  BrowserFrameWindow* Open(const std::string& url, int type) {
    handler_->CreateBrowserWindow(url, type);
    return handler_->FindWindow(engine_.windows.back()->GetHandle());
  }
  static PlainNativeWindow& NativeOf(BrowserFrameWindow* window) {
    return static_cast<PlainNativeWindow&>(window->native());
  }

  FakeScreens screens_;
  ScopedDefaultScreens scoped_screens_{&screens_};
  FakeUiTaskRunner ui_;
  FakeEngine engine_;
  std::shared_ptr<ClientHandler> handler_ = std::make_shared<ClientHandler>(engine_);
};

TEST_F(FrameWindowTest, CreationPerTypeAndPopupFeatures) {
  // Main: 800 × 600, centred in the work area, hidden.
  BrowserFrameWindow* main = Open("http://chat.example/", kMainWindowType);
  EXPECT_EQ((ScreenRect{320, 165, 800, 600}), main->native().Frame());
  EXPECT_FALSE(main->IsVisible());
  // Notification host: 200 wide at the primary's right edge, no focus; hidden
  // until it has toasts to show (the toast size maps it).
  BrowserFrameWindow* toast = Open("app://notification/content.html", kNotificationWindowType);
  EXPECT_EQ(1240, toast->native().Frame().x);
  EXPECT_EQ(200, toast->native().Frame().width);
  EXPECT_EQ(NativeWindowStyle::kToastHost, NativeOf(toast).style);
  EXPECT_FALSE(toast->IsVisible());

  FakeBrowser& opener = *engine_.browsers[0];
  struct Case {
    PopupFeatures features;
    ScreenRect frame;
    NativeWindowStyle style;
  };
  PopupFeatures only_y;
  only_y.menubar_visible = false;
  only_y.y = 100;
  PopupFeatures fixed = only_y;
  fixed.y = 0;
  fixed.resizable = false;
  PopupFeatures placed = only_y;
  placed.x = 50;
  placed.width = 300;
  placed.height = 200;
  const Case cases[] = {
      // Only y: not centred, x stays 0, the top edge 100 below the top.
      {only_y, {0, 200, 800, 600}, NativeWindowStyle::kNormal},
      // Not resizable: fixed style, default size, centred.
      {fixed, {320, 165, 800, 600}, NativeWindowStyle::kFixedSize},
      {placed, {50, 600, 300, 200}, NativeWindowStyle::kNormal},
  };
  for (const Case& c : cases) {
    ASSERT_NE(nullptr, engine_.OpenPopup(opener, "http://chat.example/p", c.features));
    BrowserFrameWindow* popup = handler_->FindWindow(engine_.windows.back()->GetHandle());
    EXPECT_EQ(c.frame, popup->native().Frame());
    EXPECT_EQ(c.style, NativeOf(popup).style);
    EXPECT_FALSE(popup->IsVisible());
  }
}

// Every size a page gives (a new window's, resizing, the minimum content
// size, the toasts') ends within the primary screen's visible frame
// {0, 30, 1440, 870}, also for a window that was off every screen.
TEST_F(FrameWindowTest, PageSizesAreHeldToTheScreen) {
  const int big = 2147483647;
  const ScreenRect visible{0, 30, 1440, 870};
  auto inside = [&visible](const ScreenRect& frame) {
    return frame.x >= visible.x && frame.y >= visible.y && frame.MaxX() <= visible.MaxX() &&
           frame.MaxY() <= visible.MaxY() && frame.width >= 1 && frame.height >= 1;
  };
  Open("http://chat.example/", kMainWindowType);
  FakeBrowser& opener = *engine_.browsers[0];
  PopupFeatures huge;
  huge.width = big;
  huge.height = big;
  ASSERT_NE(nullptr, engine_.OpenPopup(opener, "http://chat.example/p", huge));
  BrowserFrameWindow* popup = handler_->FindWindow(engine_.windows.back()->GetHandle());
  EXPECT_TRUE(inside(popup->native().Frame())) << "popup features";

  struct Case {
    const char* what;
    std::function<void(BrowserFrameWindow*)> act;
  } cases[] = {
      {"resize to 2^31 - 1",
       [big](BrowserFrameWindow* w) {
         ScreenRect frame = w->native().Frame();
         frame.width = frame.height = big;
         w->ApplyFrame(w->ConstrainFrame(frame), false);
       }},
      {"resize by 2^31 - 1", [big](BrowserFrameWindow* w) { w->ResizeBy(big, big, false); }},
      {"resize off every screen",
       [big](BrowserFrameWindow* w) {
         w->native().SetFrame({5000, -40000, 300, 300});
         ScreenRect frame = w->native().Frame();
         frame.y -= 20000;
         frame.width = frame.height = 20000;
         w->ApplyFrame(w->ConstrainFrame(frame), false);
       }},
      {"minimum 5000", [](BrowserFrameWindow* w) { w->SetContentMinSize(5000, 5000); }},
      {"minimum 2^31 - 1, then resize to 100",
       [big](BrowserFrameWindow* w) {
         w->SetContentMinSize(big, big);
         w->ResizeBy(-5000, -5000, false);
       }},
  };
  for (const Case& c : cases) {
    BrowserFrameWindow* window = Open("http://chat.example/p", kPopupWindowType);
    c.act(window);
    EXPECT_TRUE(inside(window->native().Frame())) << c.what;
    double min_width = 0;
    double min_height = 0;
    window->native().GetContentMinSize(&min_width, &min_height);
    EXPECT_LE(min_width, visible.width) << c.what;
    EXPECT_LE(min_height, visible.height) << c.what;
  }

  BrowserFrameWindow* toast = Open("app://notification/content.html", kNotificationWindowType);
  toast->SetToastSize(big, big);
  EXPECT_TRUE(inside(toast->native().Frame()));
  EXPECT_EQ(visible, toast->native().Frame());
}

TEST_F(FrameWindowTest, PinToScreenMovesOnlyToAnotherKnownScreen) {
  // A second screen on the right, top-aligned with the primary one.
  screens_.screens.push_back(FakeScreens::MakeScreen(8, false, 1440, -124, 1280, 1024));
  BrowserFrameWindow* window = Open("http://chat.example/", kPopupWindowType);
  const ScreenRect start = window->native().Frame();
  for (int id : {0, 7, 99}) {
    window->PinToScreenWithId(id);
    EXPECT_EQ(start, window->native().Frame()) << id;
  }
  window->PinToScreenWithId(8);
  EXPECT_EQ((ScreenRect{1440, -124, 800, 600}), window->native().Frame());
  // F9's step: pulled back inside the screen it is on now.
  window->ResizeBy(0, 0, false);
  EXPECT_EQ((ScreenRect{1440, -124, 800, 600}), window->native().Frame());
  EXPECT_EQ(300 + 124, window->Position().y);
}

// Web coordinates have their origin at the primary screen's top-left corner
// wherever the other screens are. Primary 1600 × 1200; a 1280 × 1024 second
// screen (id 9) nowhere, on the left (top edges aligned), above (left edges
// aligned) or both; screen coordinates put the primary at the origin.
TEST_F(FrameWindowTest, WindowGeometryIsRelativeToThePrimaryScreenWhereverTheOthersAre) {
  struct Layout {
    const char* name;
    bool has_second;
    double second_x, second_y;  // screen coordinates
    int web_x, web_y;           // the second screen's top-left corner in web coordinates
  };
  const Layout layouts[] = {
      {"primary alone", false, 0, 0, 0, 0},
      {"second on the left", true, -1280, 176, -1280, 0},
      {"second above", true, 0, 1200, 0, -1024},
      {"second on the left and above", true, -1280, 1200, -1280, -1024},
  };
  auto get = [](CefRefPtr<CefV8Value> object, const char* name) {
    return object->GetValue(CefString(name));
  };
  auto call = [&](CefRefPtr<CefV8Value> object, const char* name, CefV8ValueList arguments) {
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    get(object, name)->ExecuteFunction(object, arguments, retval, exception, false);
    EXPECT_TRUE(exception.empty()) << name << ": " << exception.ToString();
    return retval;
  };
  auto display = [&](CefRefPtr<CefV8Value> window) {
    CefRefPtr<CefV8Value> d = get(window, "display");
    if (!d->HasValue(CefString("id"))) return std::string("none");
    std::string text;
    for (const char* key : {"id", "x", "y", "width", "height"}) {
      text += std::to_string(get(d, key)->GetIntValue()) + " ";
    }
    return text + (get(d, "isMain")->GetBoolValue() ? "main" : "other");
  };
  auto position = [&](CefRefPtr<CefV8Value> window) {
    return std::to_string(get(window, "x")->GetIntValue()) + "," +
           std::to_string(get(window, "y")->GetIntValue());
  };
  auto ints = [](int a, int b) {
    return CefV8ValueList{CefV8Value::CreateInt(a), CefV8Value::CreateInt(b)};
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    screens_.screens = {FakeScreens::MakeScreen(7, true, 0, 0, 1600, 1200)};
    if (layout.has_second) {
      screens_.screens.push_back(
          FakeScreens::MakeScreen(9, false, layout.second_x, layout.second_y, 1280, 1024));
    }
    BrowserFrameWindow* main = Open("http://chat.example/", kMainWindowType);
    FakeBrowser& opener = *engine_.browsers.back();
    // window.open(url, name, 'left=220,top=170,width=400,height=300')
    PopupFeatures features;
    features.x = 220;
    features.y = 170;
    features.width = 400;
    features.height = 300;
    ASSERT_NE(nullptr, engine_.OpenPopup(opener, "http://chat.example/p", features));
    BrowserFrameWindow* popup = handler_->FindWindow(engine_.windows.back()->GetHandle());
    CefRefPtr<CefV8Value> window = popup->window_object()->CreateScriptObject();
    EXPECT_EQ("220,170", position(window));
    EXPECT_EQ("7 0 0 1600 1200 main", display(window));

    CefRefPtr<CefV8Value> main_window = main->window_object()->CreateScriptObject();
    call(main_window, "moveTo", ints(30, 40));
    EXPECT_EQ("30,40", position(main_window));
    // A rectangle of the page is visible where the page is.
    main->Show();
    NativeOf(main).topmost_everywhere = true;
    CefRefPtr<CefV8Value> rect = CefV8Value::CreateObject(nullptr);
    for (auto [key, value] : {std::pair{"left", 10}, {"top", 10}, {"right", 60}, {"bottom", 40}}) {
      rect->SetValue(CefString(key), CefV8Value::CreateInt(value), V8_PROPERTY_ATTRIBUTE_NONE);
    }
    EXPECT_TRUE(call(main_window, "isRectVisibleToUser", {rect, CefV8Value::CreateBool(false)})
                    ->GetBoolValue());
    if (!layout.has_second) continue;

    const std::string second = "9 " + std::to_string(layout.web_x) + " " +
                               std::to_string(layout.web_y) + " 1280 1024 other";
    call(window, "center", {CefV8Value::CreateInt(9)});
    EXPECT_EQ(second, display(window));
    EXPECT_EQ(std::to_string(layout.web_x + (1280 - 400) / 2) + "," +
                  std::to_string(layout.web_y + (1024 - 300) / 2),
              position(window));
    call(window, "moveTo", ints(layout.web_x + 10, layout.web_y + 20));
    EXPECT_EQ(second, display(window));
    EXPECT_EQ(std::to_string(layout.web_x + 10) + "," + std::to_string(layout.web_y + 20),
              position(window));
    call(window, "fitToScreen", {CefV8Value::CreateInt(7)});
    EXPECT_EQ("7 0 0 1600 1200 main", display(window));
    call(window, "center", {});
    EXPECT_EQ(std::to_string((1600 - 400) / 2) + "," + std::to_string((1200 - 300) / 2),
              position(window));
  }
}

TEST_F(FrameWindowTest, RegistrationIsDecidedOnceByTheFirstUrl) {
  struct Case {
    const char* first;
    const char* later;
    bool listed;
  } cases[] = {
      {"http://chat.example/", nullptr, true},
      {"about:blank", nullptr, true},
      {"app://nonet/content.html", "http://chat.example/", false},
      {"chrome-devtools://devtools/inspector.html", nullptr, false},
  };
  for (const Case& c : cases) {
    BrowserFrameWindow* window = Open(c.first, kPopupWindowType);
    FakeBrowser& browser = *engine_.browsers.back();
    engine_.CommitLoad(browser, c.first);
    engine_.FinishLoad(browser, 200);
    if (c.later) {
      engine_.CommitLoad(browser, c.later);
      engine_.FinishLoad(browser, 200);
    }
    EXPECT_EQ(c.listed, AppWindowList::GetInstance()->Contains(window->window_object().get()))
        << c.first;
    EXPECT_EQ(c.listed ? 2 : 1, window->registration_state()) << c.first;
  }
  // A closed window leaves the list.
  EXPECT_EQ(2u, AppWindowList::GetInstance()->windows().size());
  engine_.windows[0]->Close();
  EXPECT_EQ(1u, AppWindowList::GetInstance()->windows().size());
}

// A host function that counts its calls.
class Counter : public CefV8Handler {
 public:
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
               CefRefPtr<CefV8Value>&, CefString&) override {
    ++calls;
    return true;
  }
  int calls = 0;
};

TEST_F(FrameWindowTest, DelegateFiresMoveOnlyForTheTopLeftCornerAndCloseOnce) {
  BrowserFrameWindow* window = Open("http://chat.example/", kPopupWindowType);
  PlainNativeWindow& native = NativeOf(window);
  CefRefPtr<CefV8Value> script = window->window_object()->CreateScriptObject();
  auto moves = std::make_shared<Counter>();
  auto closes = std::make_shared<Counter>();
  CefString exception;
  script->GetAccessor()->Set(CefString("onmove"), script,
                             CefV8Value::CreateFunction(CefString("m"), moves), exception);
  script->GetAccessor()->Set(CefString("onclose"), script,
                             CefV8Value::CreateFunction(CefString("c"), closes), exception);

  ScreenRect frame = native.Frame();
  // Bottom-right resize: the top-left corner stays.
  native.SetFrame({frame.x, frame.y - 50, frame.width + 50, frame.height + 50});
  EXPECT_EQ(0, moves->calls);
  // Top-left resize moves it.
  frame = native.Frame();
  native.SetFrame({frame.x - 10, frame.y, frame.width + 10, frame.height + 10});
  EXPECT_EQ(1, moves->calls);

  window->WillClose();
  window->WillClose();
  engine_.windows[0]->Close();
  EXPECT_EQ(1, closes->calls);
}

TEST_F(FrameWindowTest, ClosingTheMainWindowAsksTheApplicationToTerminate) {
  BrowserFrameWindow* main = Open("http://chat.example/", kMainWindowType);
  BrowserFrameWindow* popup = Open("http://chat.example/p", kPopupWindowType);
  EXPECT_TRUE(main->is_main_window());
  EXPECT_TRUE(popup->OnShouldClose());
  // Nothing vetoes: Terminate starts closing and answers 1, so not now.
  EXPECT_FALSE(main->OnShouldClose());
  EXPECT_TRUE(AppObjectImpl::GetInstance()->is_exiting());
  // Once exiting, the close goes ahead.
  EXPECT_TRUE(main->OnShouldClose());
}

TEST_F(FrameWindowTest, MenuTagsNeedAWindowObjectAndABrowser) {
  Open("http://chat.example/", kMainWindowType);
  BrowserFrameWindow* window = Open("http://chat.example/p", kPopupWindowType);
  const WindowHandle handle = window->handle();
  window->HandleMenuActionForTag(31001);  // no window object yet: nothing
  EXPECT_NE(nullptr, handler_->FindWindow(handle));
  window->window_object();
  window->HandleMenuActionForTag(31014);  // undo goes to the browser
  EXPECT_NE(nullptr, handler_->FindWindow(handle));
  window->HandleMenuActionForTag(31001);
  EXPECT_EQ(nullptr, handler_->FindWindow(handle));
}

TEST_F(FrameWindowTest, NavigationBarGrowsTheWindowAndKeepsThePage) {
  BrowserFrameWindow* window = Open("http://chat.example/", kPopupWindowType);
  PlainNativeWindow& native = NativeOf(window);
  const ScreenRect start = native.Frame();
  window->SetNavBarHidden(false);
  EXPECT_TRUE(native.nav_bar_shown);
  native.FinishAnimation();
  EXPECT_EQ(632, native.Frame().height);
  EXPECT_EQ(start.MaxY(), native.Frame().MaxY());
  EXPECT_EQ(start.height, native.PageRect().height);

  // Two quick toggles: the second finishes the first, then animates back.
  window->SetNavBarHidden(true);
  window->SetNavBarHidden(false);
  EXPECT_EQ(600, native.Frame().height);
  native.FinishAnimation();
  EXPECT_EQ(632, native.Frame().height);
  window->SetNavBarHidden(false);  // already shown
  EXPECT_FALSE(native.IsAnimating());
  window->SetNavBarHidden(true);
  native.FinishAnimation();
  EXPECT_EQ(start, native.Frame());
  EXPECT_FALSE(native.nav_bar_shown);
}

TEST_F(FrameWindowTest, NavigationControlsFollowLoadingAndTakeFocus) {
  BrowserFrameWindow* window = Open("http://chat.example/", kPopupWindowType);
  PlainNativeWindow& native = NativeOf(window);
  window->OnLoadingStateChange(true);
  EXPECT_FALSE(native.IsNavControlEnabled(NavControl::kBack));
  EXPECT_FALSE(native.IsNavControlEnabled(NavControl::kForward));
  EXPECT_TRUE(native.IsNavControlEnabled(NavControl::kStop));
  EXPECT_TRUE(native.IsNavControlEnabled(NavControl::kReload));
  EXPECT_FALSE(native.IsNavControlEnabled(NavControl::kUrl));
  window->OnLoadingStateChange(false);
  EXPECT_FALSE(native.IsNavControlEnabled(NavControl::kStop));
  EXPECT_TRUE(native.IsNavControlEnabled(NavControl::kUrl));

  window->HandleTakeFocus(true);  // bar hidden: the page
  EXPECT_TRUE(native.page_focused);
  window->SetNavBarHidden(false);
  native.FinishAnimation();
  window->HandleTakeFocus(true);  // nothing to go back or forward to
  EXPECT_EQ(NavControl::kReload, native.focused);
  window->OnNavBarStateChange(2);
  window->HandleTakeFocus(true);
  EXPECT_EQ(NavControl::kForward, native.focused);
  window->HandleTakeFocus(false);
  EXPECT_EQ(NavControl::kUrl, native.focused);
}

TEST_F(FrameWindowTest, UrlFieldLoadsOnlyWebUrls) {
  BrowserFrameWindow* window = Open("http://chat.example/", kPopupWindowType);
  FakeBrowser& browser = *engine_.browsers.back();
  struct Case {
    const char* typed;
    const char* loaded;
  } cases[] = {{"chat.example/room", "http://chat.example/room"},
               {"localhost:8080/x", "http://localhost:8080/x"},
               {"https://chat.example/", "https://chat.example/"},
               {"file:///etc/passwd", "https://chat.example/"},
               {"javascript:alert(1)", "https://chat.example/"}};
  for (const Case& c : cases) {
    window->OnUrlEntered(c.typed);
    EXPECT_EQ(c.loaded, browser.frame->url) << c.typed;
  }
}

// Attention -----------------------------------------------------------------

class RecordingTarget : public AttentionTarget {
 public:
  void SetAttention(bool on) override { states.push_back(on); }
  std::vector<bool> states;
};

class AttentionCycleTest : public ::testing::Test {
 protected:
  // The fake clock: runs the pending timer, returns its delay.
  int64_t Fire() {
    if (pending_.empty()) return -1;
    auto next = pending_.front();
    pending_.erase(pending_.begin());
    next.second();
    return next.first;
  }
  int64_t NextDelay() const { return pending_.empty() ? -1 : pending_.back().first; }

  std::vector<std::pair<int64_t, std::function<void()>>> pending_;
  RecordingTarget target_;
  AttentionCycle cycle_{target_, [this](int64_t delay, std::function<void()> task) {
                          pending_.emplace_back(delay, std::move(task));
                        }};
};

TEST_F(AttentionCycleTest, DefaultCycleIsOnFor5Point9SecondsAndOffForAMinute) {
  cycle_.RequestRepeated(3, 60000);
  EXPECT_EQ(std::vector<bool>{true}, target_.states);
  EXPECT_EQ(5900, NextDelay());
  EXPECT_EQ(5900, Fire());
  EXPECT_EQ((std::vector<bool>{true, false}), target_.states);
  EXPECT_EQ(60000, NextDelay());
  Fire();
  EXPECT_TRUE(cycle_.running());
  // The application becomes active: off, and the pending timer does nothing.
  cycle_.OnApplicationActivated();
  EXPECT_FALSE(target_.states.back());
  Fire();
  EXPECT_FALSE(cycle_.running());
  EXPECT_FALSE(target_.states.back());
}

TEST_F(AttentionCycleTest, LimitAndRateAreClamped) {
  struct Case {
    int limit, rate;
    int64_t on_ms, off_ms;
  } cases[] = {
      {0, 0, 1900, 1000}, {-5, 999, 1900, 1000}, {1, 1000, 1900, 1000}, {2, 5000, 3900, 5000}};
  for (const Case& c : cases) {
    pending_.clear();
    cycle_.RequestRepeated(c.limit, c.rate);
    EXPECT_EQ(c.on_ms, NextDelay()) << c.limit;
    Fire();
    EXPECT_EQ(c.off_ms, NextDelay()) << c.rate;
  }
}

TEST_F(AttentionCycleTest, InformationalRequestLightsForASecondAndCancelStops) {
  cycle_.RequestOnce();
  EXPECT_EQ(1000, NextDelay());
  Fire();
  EXPECT_EQ((std::vector<bool>{true, false}), target_.states);
  cycle_.RequestRepeated(3, 60000);
  cycle_.Cancel();
  EXPECT_FALSE(target_.states.back());
  EXPECT_FALSE(cycle_.running());
  const size_t count = target_.states.size();
  while (Fire() >= 0) {
  }
  EXPECT_EQ(count, target_.states.size());
}

}  // namespace
}  // namespace nimbral
