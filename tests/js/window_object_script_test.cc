// appWindow from page script: the member table, argument rules and texts,
// stored values, callbacks, menu callbacks and the command dispatch across
// windows, and a script object whose window has gone.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/AppObject.h"
#include "api/AppWindowList.h"
#include "api/EventObject.h"
#include "api/MenuObject.h"
#include "api/ScriptInstaller.h"
#include "api/WindowObject.h"
#include "bridge/host/BridgeHost.h"
#include "core/ApplicationMenus.h"
#include "core/CommandLine.h"
#include "platform/PlainNativeWindow.h"
#include "tests/fakes/FakeScreens.h"
#include "tests/js/JsTestPage.h"

namespace nimbral {
namespace {

using testing_js::JsTestPage;

struct ScriptCase {
  const char* script;
  const char* expected;
};

// A frame window kept in memory: the window object's side of it, on a
// PlainNativeWindow, with the plain arithmetic (no decorations, no bar).
class TestFrame : public WindowFrame {
 public:
  NativeWindow& native() override { return native_; }
  const NativeWindow& native() const override { return native_; }
  int FlipY(int y) const override { return static_cast<int>(900 - native_.frame.height - y); }
  FramePoint Position() const override { return {native_.frame.x, double(FlipY(native_.frame.y))}; }
  void PinToScreenWithId(int id) override { pinned.push_back(id); }
  ScreenRect ConstrainFrame(const ScreenRect& frame) const override { return frame; }
  void ResizeBy(int dw, int dh, bool animate) override {
    resized_by.push_back(std::to_string(dw) + "," + std::to_string(dh) + (animate ? ",a" : ""));
  }
  ScreenRect AdjustBrowserRectToContentViewRect(const ScreenRect& rect) const override {
    return rect;
  }
  void ApplyFrame(const ScreenRect& frame, bool animate) override { native_.SetFrame(frame); }
  FramePoint ConvertWebToScreen(double x, double y) const override {
    return {native_.frame.x + x, native_.frame.MaxY() - y};
  }
  ScreenRect VisibleWebFrame() const override { return native_.frame; }
  void SetContentMinSize(double width, double height) override {
    native_.SetContentMinSize(width, height);
  }
  void SetStandardSize(double width, double height) override {}
  void HideBrowser(bool hide) override {}
  void PerformClose() override { ++closes; }

  PlainNativeWindow native_;
  std::vector<int> pinned;
  std::vector<std::string> resized_by;
  int closes = 0;
};

class WindowObjectScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandLine::Init(1, std::vector<const char*>{"nimbral"}.data());
    BridgeHost::GetInstance()->SetContextCreatedHook(&OnScriptContextCreated);
    ApplicationMenus::GetInstance()->ResetForTesting();
    MenuObject::ResetForTesting();
    AppWindowList::GetInstance()->ResetForTesting();
    screens_.screens = {FakeScreens::MakeScreen(7, true, 0, 0, 1440, 900, 30)};
    // Each page URL has its own window.
    SetWindowObjectSource([this](const ScriptFrame& frame) {
      auto& window = windows_[frame.url];
      if (!window) {
        frames_[frame.url] = std::make_unique<TestFrame>();
        window = std::make_shared<WindowObjectImpl>(nullptr, frames_[frame.url].get());
      }
      return window->CreateScriptObject();
    });
  }
  void TearDown() override {
    SetWindowObjectSource(nullptr);
    AppWindowList::GetInstance()->ResetForTesting();
    for (auto& entry : windows_) entry.second->OnDestroy();
    ApplicationMenus::GetInstance()->ResetForTesting();
    MenuObject::ResetForTesting();
  }

  static void ExpectCases(JsTestPage& page, const std::vector<ScriptCase>& cases) {
    for (const ScriptCase& c : cases) EXPECT_EQ(page.Eval(c.script), c.expected) << c.script;
  }

  FakeScreens screens_;
  ScopedDefaultScreens scoped_screens_{&screens_};
  std::map<std::string, std::unique_ptr<TestFrame>> frames_;
  std::map<std::string, std::shared_ptr<WindowObjectImpl>> windows_;
};

TEST_F(WindowObjectScriptTest, TableArgumentRulesAndTexts) {
  JsTestPage page;
  ExpectCases(
      page,
      {
          {"Object.keys(appWindow).length", "38"},
          {"Object.keys(appWindow).join()",
           "\"autoSnapToEdgeThreshold,bringToForeground,center,cloak,close,createMenu,"
           "deminiaturize,display,fitToScreen,height,isActive,isEnabled,isMiniaturized,isOwned,"
           "isRectVisibleToUser,isVisible,isZoomed,menu,miniaturize,moveTo,name,onclose,"
           "oncontextmenu,onmove,resizeBy,resizeTo,setExtraPixels,setMenuCallbacks,"
           "setMinContentSize,setStandardSize,showPopupMenu,signal,systemTray,title,width,x,y,"
           "zoom\""},
          {"try { appWindow.moveTo(1) } catch (e) { e.message }", "\"invalid argument count\""},
          {"try { appWindow.moveTo(1, 2.5) } catch (e) { e.message }", "\"invalid argument type\""},
          {"try { appWindow.resizeTo(1) } catch (e) { e.message }", "\"invalid argument count\""},
          {"try { appWindow.resizeBy('1', 2) } catch (e) { e.message }",
           "\"invalid argument type\""},
          {"try { appWindow.center(99) } catch (e) { e.message }", "\"invalid displayId\""},
          {"try { appWindow.center(7, 1) } catch (e) { e.message }", "\"invalid argument count\""},
          {"try { appWindow.fitToScreen(99) } catch (e) { e.message }", "\"invalid displayId\""},
          {"appWindow.fitToScreen(99, true)", "undefined"},
          {"appWindow.fitToScreen('x', true)", "undefined"},
          {"try { appWindow.fitToScreen(1, 2, 3) } catch (e) { e.message }",
           "\"invalid argument count\""},
          {"try { appWindow.cloak(5) } catch (e) { e.message }", "\"invalid argument type\""},
          {"try { appWindow.signal('x') } catch (e) { e.message }", "\"invalid argument type\""},
          {"try { appWindow.signal(true, 1) } catch (e) { e.message }",
           "\"invalid argument type\""},
          {"try { appWindow.setMenuCallbacks(null) } catch (e) { e.message }",
           "\"invalid argument count\""},
          {"try { appWindow.setMinContentSize(1) } catch (e) { e.message }",
           "\"invalid argument count\""},
          {"try { appWindow.isRectVisibleToUser() } catch (e) { e.message }",
           "\"invalid argument count\""},
          {"try { appWindow.showPopupMenu([], 1) } catch (e) { e.message }",
           "\"invalid argument count\""},
      });
  const TestFrame& frame = *frames_.begin()->second;
  EXPECT_EQ((std::vector<int>{99}), frame.pinned);
  EXPECT_EQ((std::vector<std::string>{"0,0,a"}), frame.resized_by);
}

TEST_F(WindowObjectScriptTest, StoredValuesGeometryAndCallbacks) {
  JsTestPage page;
  ExpectCases(
      page,
      {
          {"appWindow.name = 'a'; appWindow.title", "\"a\""},
          {"appWindow.title = 5; appWindow.name", "\"a\""},
          {"appWindow.autoSnapToEdgeThreshold = 2.7; appWindow.autoSnapToEdgeThreshold", "2"},
          {"appWindow.autoSnapToEdgeThreshold = '12'; appWindow.autoSnapToEdgeThreshold", "12"},
          {"appWindow.autoSnapToEdgeThreshold = {}; appWindow.autoSnapToEdgeThreshold", "12"},
          {"appWindow.isEnabled = false; appWindow.isEnabled", "true"},
          {"appWindow.isOwned = true; appWindow.isOwned", "false"},
          {"appWindow.systemTray", "undefined"},
          {"appWindow.moveTo(10, 20); [appWindow.x, appWindow.y].join()", "\"10,20\""},
          {"appWindow.resizeTo(300, 200); [appWindow.width, appWindow.height, appWindow.x, "
           "appWindow.y].join()",
           "\"300,200,10,20\""},
          {"JSON.stringify(appWindow.display)",
           "\"{\\\"id\\\":7,\\\"isMain\\\":true,\\\"width\\\":1440,\\\"height\\\":900,"
           "\\\"x\\\":0,\\\"y\\\":0}\""},
          {"appWindow.isVisible", "false"},
          {"appWindow.isVisible = true; appWindow.isVisible", "true"},
          {"appWindow.isMiniaturized = true; [appWindow.isMiniaturized, appWindow.isVisible]",
           "[true,false]"},
          {"var ran = 0; appWindow.cloak(function () { ran++; }); [ran, appWindow.cloak()]",
           "[1,false]"},
          {"appWindow.isMiniaturized = false; appWindow.cloak(function () { ran++; }); "
           "appWindow.cloak(function () { ran += 10; }); [ran, appWindow.cloak()]",
           "[1,true]"},
          {"appWindow.cloak(true); appWindow.cloak()", "false"},
          {"appWindow.isZoomed = false; appWindow.isZoomed", "false"},
          {"appWindow.zoom(); appWindow.isZoomed", "true"},
          {"appWindow.onclose", "null"},
          {"var f = function () { closed++; }; var closed = 0; appWindow.onclose = f; "
           "appWindow.onclose === f",
           "true"},
          {"appWindow.onmove = 1; appWindow.onmove", "null"},
          {"appWindow.close(); closed", "0"},
      });
  windows_.begin()->second->FireOnClose();
  EXPECT_EQ(page.Eval("closed"), "1");
  EXPECT_EQ(1, frames_.begin()->second->closes);
}

TEST_F(WindowObjectScriptTest, MenuCallbacksAndDispatchAcrossWindows) {
  JsTestPage first(true, "http://www.nimbral.example/one");
  JsTestPage second(true, "http://www.nimbral.example/two");
  for (auto& entry : windows_) AppWindowList::GetInstance()->Add(entry.second);
  std::shared_ptr<WindowObjectImpl> one = windows_["http://www.nimbral.example/one"];
  ASSERT_TRUE(one);
  first.Eval("var got = []; appWindow.setMenuCallbacks(null, function (m, a) { got.push('u'); })");
  second.Eval(
      "var got = []; appWindow.setMenuCallbacks(function (item, active) {"
      " got.push(item.tag + ':' + active); return item.tag === 31017; }, 5)");
  // The first window has no command callback: quit reaches the second one.
  EXPECT_TRUE(one->DispatchMenuCommand(31017));
  EXPECT_EQ(second.Eval("got.join()"), "\"31017:false\"");
  // No menu holds tag 44: nobody is asked.
  EXPECT_FALSE(one->DispatchMenuCommand(44));
  EXPECT_EQ(second.Eval("got.length"), "1");
  // An item of the main menu: asked, not handled (answered false).
  first.Eval("app.menu = [{title: 'Copy', tag: 31012}]");
  EXPECT_FALSE(one->DispatchMenuCommand(31012));
  EXPECT_EQ(second.Eval("got.join()"), "\"31017:false,31012:false\"");
  // The menu update reaches only update callbacks.
  RunMenuUpdate(MenuObject::Create(nullptr));
  EXPECT_EQ(first.Eval("got.join()"), "\"u\"");
  // No arguments drop both callbacks.
  second.Eval("appWindow.setMenuCallbacks()");
  EXPECT_FALSE(one->DispatchMenuCommand(31017));
}

TEST_F(WindowObjectScriptTest, ScriptObjectOfAGoneWindowThrows) {
  JsTestPage page;
  page.Eval("var w = appWindow");
  windows_.begin()->second->OnDestroy();
  ExpectCases(page, {
                        {"try { w.moveTo(1, 2) } catch (e) { e.message }",
                         "\"This is not a bound window object.\""},
                        {"try { w.cloak() } catch (e) { e.message }",
                         "\"This is not a bound window object.\""},
                    });
}

}  // namespace
}  // namespace nimbral
