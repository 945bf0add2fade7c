// The quit handshake between the application, its delegate and the app
// object: every way of quitting, with and without the page's veto.
#include <gtest/gtest.h>

#include <deque>

#include "main/AppQuitProtocol.h"
#include "main/ClientHandler.h"
#include "main/NimbralApplication.h"
#include "main/NimbralApplicationDelegate.h"
#include "main/WindowType.h"
#include "tests/fakes/FakeEngine.h"
#include "tests/unit/trace_capture.h"

namespace nimbral {
namespace {

// The app object's side: Terminate raises "app.terminate" (answered with
// `veto`), and unless vetoed marks itself exiting and, as a later task,
// closes the windows and then schedules the delegate's ready step.
class FakeAppQuit : public AppQuitProtocol {
 public:
  void QuitApp() override {
    if (!exiting) log.push_back("QuitApp");
  }
  int32_t Terminate() override {
    if (exiting) return 0;
    log.push_back("app.terminate");
    if (veto & 1) return veto;
    exiting = true;
    PostTask(ThreadId::kUI, [this]() {
      log.push_back("CloseAllWindows");
      PostTask(ThreadId::kUI, [this]() { ready(); });
    });
    return 1;
  }
  bool IsExiting() const override { return exiting; }

  int32_t veto = 0;
  bool exiting = false;
  std::function<void()> ready;
  std::vector<std::string> log;
};

class TerminationHandshakeTest : public ::testing::Test {
 protected:
  TerminationHandshakeTest() {
    application_->ResetForTesting();
    application_->set_quit_protocol(&quit_);
    application_->set_end_main_loop([this]() { ++loop_ends_; });
    NimbralApplicationDelegate::Services services;
    services.engine = &engine_;
    services.application = application_;
    services.quit = &quit_;
    services.key_window = [this]() { return key_window_; };
    services.client_handler = [this]() { return handler_; };
    delegate_ = std::make_unique<NimbralApplicationDelegate>(services, "http://chat.example/");
    quit_.ready = [this]() { delegate_->ReadyToTerminateNow(); };
    delegate_->CreateApp();
    main_window_ = engine_.windows[0]->GetHandle();
    key_window_ = main_window_;
  }
  ~TerminationHandshakeTest() override { application_->ResetForTesting(); }

  void RunTasks() {
    for (int i = 0; i < 10; ++i) ui_.RunPending();
  }

  FakeUiTaskRunner ui_;
  FakeEngine engine_;
  std::shared_ptr<ClientHandler> handler_ = std::make_shared<ClientHandler>(engine_);
  NimbralApplication* application_ = NimbralApplication::SharedApplication();
  FakeAppQuit quit_;
  std::unique_ptr<NimbralApplicationDelegate> delegate_;
  WindowHandle main_window_ = kNullWindowHandle;
  WindowHandle key_window_ = kNullWindowHandle;
  int loop_ends_ = 0;
};

enum class Start { kQuitCommand, kPageOrCloseButton, kLogout };

struct HandshakeCase {
  const char* name;
  Start start;
  bool main_window_key;
  int32_t veto;
  std::vector<std::string> page_sees;
  bool ends;
};

TEST_F(TerminationHandshakeTest, EveryWayOfQuittingAsksThePageFirst) {
  const HandshakeCase cases[] = {
      {"quit key in the main window",
       Start::kQuitCommand,
       true,
       0,
       {"QuitApp", "app.terminate", "CloseAllWindows"},
       true},
      {"quit while a popup is key",
       Start::kQuitCommand,
       false,
       0,
       {"QuitApp", "QuitApp", "app.terminate", "CloseAllWindows"},
       true},
      {"quit vetoed", Start::kQuitCommand, true, 1, {"QuitApp", "app.terminate"}, false},
      {"quit vetoed with stop bit",
       Start::kQuitCommand,
       true,
       3,
       {"QuitApp", "app.terminate"},
       false},
      {"stop bit alone is no veto",
       Start::kQuitCommand,
       true,
       2,
       {"QuitApp", "app.terminate", "CloseAllWindows"},
       true},
      {"close button or page call",
       Start::kPageOrCloseButton,
       true,
       0,
       {"app.terminate", "CloseAllWindows"},
       true},
      {"close button vetoed", Start::kPageOrCloseButton, true, 1, {"app.terminate"}, false},
      {"logout", Start::kLogout, true, 0, {"QuitApp", "app.terminate", "CloseAllWindows"}, true},
      {"logout vetoed", Start::kLogout, true, 1, {"QuitApp", "app.terminate"}, false},
  };
  for (const HandshakeCase& test : cases) {
    SCOPED_TRACE(test.name);
    application_->ResetForTesting();
    application_->set_quit_protocol(&quit_);
    application_->set_end_main_loop([this]() { ++loop_ends_; });
    application_->set_delegate(delegate_.get());
    delegate_->UserLogoutCancelled();
    quit_ = FakeAppQuit();
    quit_.ready = [this]() { delegate_->ReadyToTerminateNow(); };
    quit_.veto = test.veto;
    loop_ends_ = 0;
    key_window_ = test.main_window_key ? main_window_ : kNullWindowHandle;

    switch (test.start) {
      case Start::kQuitCommand:
        application_->terminate();
        break;
      case Start::kPageOrCloseButton:
        quit_.Terminate();
        break;
      case Start::kLogout:
        delegate_->UserLogoutContinued();
        application_->StartTermination();
        break;
    }
    RunTasks();
    EXPECT_EQ(quit_.log, test.page_sees);
    EXPECT_EQ(loop_ends_, test.ends ? 1 : 0);
  }
}

TEST_F(TerminationHandshakeTest, DelayedTerminationIsAnsweredWhenTheWindowsHaveClosed) {
  testing::TraceCapture trace("-app-");
  application_->terminate();
  EXPECT_TRUE(delegate_->delayed_termination());
  EXPECT_TRUE(application_->awaiting_reply());
  EXPECT_EQ(loop_ends_, 0);
  RunTasks();
  EXPECT_EQ(loop_ends_, 1);
  EXPECT_TRUE(trace.AnyContains("  flags:1 result:NSTerminateLater"));
  EXPECT_TRUE(trace.AnyContains("   responding to delayed terminate"));
  EXPECT_FALSE(trace.AnyContains("(not delayed)"));
}

TEST_F(TerminationHandshakeTest, UndelayedReadyStartsTerminationAnewWhichAnswersNow) {
  testing::TraceCapture trace("-app-");
  quit_.Terminate();  // the page's own call
  RunTasks();
  EXPECT_EQ(loop_ends_, 1);
  EXPECT_TRUE(trace.AnyContains("NimbralApplicationDelegate::readyToTerminate (not delayed)"));
  EXPECT_TRUE(trace.AnyContains("  result:NSTerminateNow (already exiting)"));
}

TEST_F(TerminationHandshakeTest, SecondQuitDuringDelayedTerminationAnswersNow) {
  application_->terminate();
  ASSERT_TRUE(application_->awaiting_reply());
  application_->terminate();  // before the windows have closed
  EXPECT_EQ(loop_ends_, 1);
  RunTasks();  // the late ready step finds the loop already ending
  EXPECT_EQ(loop_ends_, 1);
}

TEST_F(TerminationHandshakeTest, AVetoedQuitCanBeRepeatedAndThePageMayQuitLater) {
  quit_.veto = 1;
  application_->terminate();
  RunTasks();
  EXPECT_EQ(loop_ends_, 0);
  quit_.veto = 0;
  quit_.Terminate();  // the page finishes its work and quits itself
  RunTasks();
  EXPECT_EQ(loop_ends_, 1);
}

TEST_F(TerminationHandshakeTest, ClosedMainWindowAsksThePagesLeft) {
  engine_.windows[0]->Close();
  RunTasks();
  EXPECT_EQ(quit_.log, (std::vector<std::string>{"app.terminate", "CloseAllWindows"}));
  EXPECT_EQ(loop_ends_, 1);
}

TEST_F(TerminationHandshakeTest, WillTerminateShutsTheEngineDownAndReleasesTheDelegate) {
  testing::TraceCapture trace("-app-");
  bool hook_ran = false;
  delegate_->set_will_terminate_hook([&]() { hook_ran = true; });
  delegate_->ApplicationWillTerminate();
  EXPECT_TRUE(hook_ran);
  EXPECT_EQ(trace.messages().front(), "NimbralApplicationDelegate::applicationWillTerminate");
  EXPECT_EQ(trace.messages().back(), "  releasing application delegate");
}

}  // namespace
}  // namespace nimbral

namespace nimbral {
namespace {

// Handles that fall as windows are created, unlike creation order.
class FallingHandlesEngine : public FakeEngine {
 public:
  HostWindow* CreateHostWindow(const HostWindowOptions& options) override {
    windows.push_back(std::make_unique<FakeHostWindow>(100 - windows.size()));
    return windows.back().get();
  }
};

TEST(FrameWindowRegistryTest, ClosesEveryWindowInCreationOrder) {
  FakeUiTaskRunner ui;
  FallingHandlesEngine engine;
  FrameWindowRegistry registry;
  std::vector<WindowHandle> closed;
  for (int i = 0; i < 4; ++i) {
    BrowserFrameWindow* window = registry.Create(engine, kPopupWindowType);
    WindowHandle handle = window->handle();
    engine.windows.back()->on_destroy = [&closed, handle]() { closed.push_back(handle); };
  }
  engine.windows[2]->Close();  // one leaves early
  closed.clear();
  registry.CloseAll();
  EXPECT_EQ(closed, (std::vector<WindowHandle>{100, 99, 97}));
  EXPECT_EQ(registry.size(), 0u);
}

}  // namespace
}  // namespace nimbral
