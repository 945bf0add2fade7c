#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ToasterController.h"
#include "core/ToasterModel.h"
#include "platform/DesktopToasterView.h"
#include "tests/fakes/FakeDesktopNotifier.h"
#include "tests/unit/trace_capture.h"

namespace nimbral {
namespace {

// A page's notification that records the events it is given.
// Its icon loads when the test says (icon_loads), or at once without one.
class RecordingNotification : public ToastNotification {
 public:
  RecordingNotification(std::string title, std::string replace_id)
      : title_(std::move(title)), replace_id_(std::move(replace_id)) {}
  std::string IconUrl() const override { return ""; }
  std::string Title() const override { return title_; }
  std::string Body() const override { return "body of " + title_; }
  std::string ReplaceId() const override { return replace_id_; }
  bool RequiresInteraction() const override { return requires_interaction; }
  void LoadIcon(std::function<void(const std::string&)> done) override {
    if (icon_loads) {
      icon_loads->push_back(std::move(done));
    } else {
      done(std::string());
    }
  }
  void Displayed() override { events.push_back("displayed"); }
  void Error(const std::string& message) override { events.push_back("error " + message); }
  void Closed(bool by_user) override { events.push_back(by_user ? "closed by user" : "closed"); }
  void Clicked(const std::string& token) override { events.push_back("clicked " + token); }

  std::vector<std::string> events;
  bool requires_interaction = false;
  std::vector<std::function<void(const std::string&)>>* icon_loads = nullptr;

 private:
  std::string title_;
  std::string replace_id_;
};

using Options = std::map<std::string, int32_t>;

ToasterController::IntOptionReader ReaderOf(const Options& options,
                                            std::vector<std::string>* order) {
  return [options, order](const char* key, int32_t default_value) {
    if (order) order->push_back(key);
    auto found = options.find(key);
    return found == options.end() ? default_value : found->second;
  };
}

class ToasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetToastSettings() = ToastSettings();
    ToasterModelBase::ResetSequenceForTesting();
    ToasterController::SetViewFactory([this]() {
      auto notifier = std::make_unique<FakeDesktopNotifier>();
      notifier_ = notifier.get();
      ++views_made_;
      return std::make_shared<DesktopToasterView>(
          std::move(notifier), [this](std::function<void()> task) { deferred_.push_back(task); });
    });
  }
  void TearDown() override {
    // Shown models hold the bridge: end them so the next test starts afresh.
    if (std::shared_ptr<ToasterView> left = ToasterController::CurrentView()) {
      notifier_->RefuseUnanswered();
      static_cast<DesktopToasterView&>(*left).OnServiceGone();
    }
    ToasterController::SetViewFactory(nullptr);
    GetToastSettings() = ToastSettings();
  }

  // Shows a new notification through the controller's bridge.
  std::shared_ptr<RecordingNotification> Show(
      const std::string& title, const std::string& replace_id = "",
      std::function<void(RecordingNotification&)> prepare = nullptr) {
    auto notification = std::make_shared<RecordingNotification>(title, replace_id);
    if (prepare) prepare(*notification);
    std::shared_ptr<ToasterModelBase> model = controller_->CreateModel(notification);
    EXPECT_TRUE(model && model->Prepare() && model->view()->Show(model));
    models_.push_back(model);
    return notification;
  }
  void RunDeferred() {
    std::vector<std::function<void()>> tasks;
    tasks.swap(deferred_);
    for (auto& task : tasks) task();
  }
  void Withdraw(size_t model_index) {
    std::shared_ptr<ToasterModelBase> model = models_[model_index].lock();
    model->view()->Close(*model);
  }
  DesktopToasterView& view() {
    return static_cast<DesktopToasterView&>(*ToasterController::CurrentView());
  }

  std::unique_ptr<ToasterController> controller_ = std::make_unique<ToasterController>();
  FakeDesktopNotifier* notifier_ = nullptr;
  int views_made_ = 0;
  std::vector<std::weak_ptr<ToasterModelBase>> models_;
  std::vector<std::function<void()>> deferred_;
};

TEST_F(ToasterTest, SettingsHaveDefaultsAndPartialUpdatesKeepTheRest) {
  std::vector<std::string> order;
  controller_->SetOptions(ReaderOf({}, &order));
  EXPECT_EQ(order, (std::vector<std::string>{"width", "height", "displayMS", "mouseOutWaitMS"}));
  const ToastSettings& settings = GetToastSettings();
  EXPECT_EQ(settings.width, 160);
  EXPECT_EQ(settings.height, 104);
  EXPECT_EQ(settings.display_ms, 5000);
  EXPECT_EQ(settings.mouse_out_wait_ms, 1000);

  controller_->SetOptions(ReaderOf({{"displayMS", 3000}}, nullptr));
  EXPECT_EQ(settings.display_ms, 3000);
  EXPECT_EQ(settings.width, 160);
  EXPECT_EQ(settings.height, 104);
  EXPECT_EQ(settings.mouse_out_wait_ms, 1000);

  // Values are not range-checked.
  controller_->SetOptions(ReaderOf({{"width", -5}, {"mouseOutWaitMS", 0}}, nullptr));
  EXPECT_EQ(settings.width, -5);
  EXPECT_EQ(settings.mouse_out_wait_ms, 0);
  // Setting options made the bridge.
  EXPECT_TRUE(controller_->view_created());
  EXPECT_EQ(views_made_, 1);
}

TEST_F(ToasterTest, ModelsTakeNumbersAndTheDisplayTime) {
  controller_->SetOptions(ReaderOf({{"displayMS", 1000}}, nullptr));
  auto a = controller_->CreateModel(std::make_shared<RecordingNotification>("a", ""));
  auto b = controller_->CreateModel(std::make_shared<RecordingNotification>("b", "tag"));
  EXPECT_EQ(a->sequence_number(), 1);
  EXPECT_EQ(b->sequence_number(), 2);
  EXPECT_EQ(a->display_ms(), 0);
  EXPECT_TRUE(a->Prepare());
  EXPECT_EQ(a->display_ms(), 1000);
  EXPECT_EQ(b->Key(), "tag");
  // One bridge for the whole process.
  EXPECT_EQ(a->view(), b->view());
  EXPECT_EQ(views_made_, 1);

  a->view()->Show(a);
  EXPECT_EQ(notifier_->sent[0].request.expire_timeout_ms, 1000);
  EXPECT_EQ(notifier_->sent[0].request.title, "a");
  EXPECT_EQ(notifier_->sent[0].request.body, "body of a");
}

TEST_F(ToasterTest, WithoutABridgeTheControllerGivesNoModel) {
  ToasterController::SetViewFactory([]() { return nullptr; });
  ToasterController controller;
  EXPECT_EQ(controller.CreateModel(std::make_shared<RecordingNotification>("a", "")), nullptr);
  EXPECT_FALSE(controller.view_created());
}

// Every path a shown notification can take ends in exactly one event.
TEST_F(ToasterTest, EachPathGivesOneEvent) {
  struct Case {
    const char* name;
    std::function<void(FakeDesktopNotifier&, uint32_t id)> answer;
    std::vector<std::string> events;
  } cases[] = {
      {"click",
       [](FakeDesktopNotifier& n, uint32_t id) { n.Click(id, "tok"); },
       {"displayed", "clicked tok"}},
      {"expiry",
       [](FakeDesktopNotifier& n, uint32_t id) { n.Close(id, 1); },
       {"displayed", "closed"}},
      {"dismissal",
       [](FakeDesktopNotifier& n, uint32_t id) { n.Close(id, 2); },
       {"displayed", "closed by user"}},
      {"undefined reason",
       [](FakeDesktopNotifier& n, uint32_t id) { n.Close(id, 4); },
       {"displayed", "closed"}},
      {"own close answer",
       [](FakeDesktopNotifier& n, uint32_t id) { n.Close(id, 3); },
       {"displayed"}},
      {"server gone",
       [](FakeDesktopNotifier& n, uint32_t id) { n.Vanish(); },
       {"displayed", "closed"}},
      {"click, then the close that follows",
       [](FakeDesktopNotifier& n, uint32_t id) {
         n.Click(id);
         n.Close(id, 2);
       },
       {"displayed", "clicked "}},
      {"answer for an unknown id",
       [](FakeDesktopNotifier& n, uint32_t id) { n.Click(id + 7); },
       {"displayed"}},
  };
  for (const Case& c : cases) {
    auto notification = Show(c.name, "tag");
    uint32_t id = notifier_->Accept(notifier_->sent.size() - 1);
    c.answer(*notifier_, id);
    EXPECT_EQ(notification->events, c.events) << c.name;
    notifier_->Vanish();  // ends whatever is left for the next case
  }
}

TEST_F(ToasterTest, ACancelClosesTheModelAndWithdrawsTheNotification) {
  auto notification = Show("a", "tag");
  uint32_t id = notifier_->Accept(0);
  Withdraw(0);
  EXPECT_EQ(notification->events, (std::vector<std::string>{"displayed", "closed"}));
  // A tagged one leaves the screen once nothing has taken its place.
  EXPECT_TRUE(notifier_->closed.empty());
  RunDeferred();
  EXPECT_EQ(notifier_->closed, std::vector<uint32_t>{id});
  // A later click on it does nothing; the same tag shows again.
  notifier_->Click(id);
  EXPECT_EQ(notification->events.size(), 2u);
  Show("b", "tag");
  EXPECT_EQ(notifier_->sent.size(), 2u);
  EXPECT_EQ(notifier_->sent[1].request.replaces_id, 0u);
}

// The browser withdraws a tagged notification just before it shows the next
// one with the same tag: the next one takes its place on screen.
TEST_F(ToasterTest, AWithdrawnTagShownAgainAtOnceIsReplacedInPlace) {
  auto first = Show("a", "chat-7");
  uint32_t id = notifier_->Accept(0);
  Withdraw(0);
  auto second = Show("b", "chat-7");
  RunDeferred();
  ASSERT_EQ(notifier_->sent.size(), 2u);
  EXPECT_EQ(notifier_->sent[1].request.replaces_id, id);
  EXPECT_TRUE(notifier_->closed.empty());
  EXPECT_EQ(notifier_->Accept(1), id);
  notifier_->Click(id);
  EXPECT_EQ(first->events, (std::vector<std::string>{"displayed", "closed"}));
  EXPECT_EQ(second->events, (std::vector<std::string>{"displayed", "clicked "}));

  // Another tag does not take it over, nor the same tag after it has gone.
  Show("c", "chat-8");
  uint32_t id_c = notifier_->Accept(2);
  Withdraw(2);
  Show("d", "chat-9");
  EXPECT_EQ(notifier_->sent[3].request.replaces_id, 0u);
  RunDeferred();
  EXPECT_EQ(notifier_->closed, (std::vector<uint32_t>{id, id_c}));  // the click closed `id`
  Show("e", "chat-8");
  EXPECT_EQ(notifier_->sent[4].request.replaces_id, 0u);
}

TEST_F(ToasterTest, ACancelBeforeTheServerAnsweredWithdrawsOnItsAnswer) {
  auto notification = Show("a");
  models_[0].lock()->view()->Close(*models_[0].lock());
  EXPECT_EQ(notification->events, std::vector<std::string>{"closed"});
  uint32_t id = notifier_->Accept(0);
  EXPECT_EQ(notifier_->closed, std::vector<uint32_t>{id});
  EXPECT_EQ(notification->events, std::vector<std::string>{"closed"});
}

TEST_F(ToasterTest, TheSameTagReplacesTheShownNotification) {
  auto first = Show("a", "chat-7");
  uint32_t id = notifier_->Accept(0);
  auto second = Show("b", "chat-7");
  EXPECT_EQ(first->events, (std::vector<std::string>{"displayed", "closed"}));
  ASSERT_EQ(notifier_->sent.size(), 2u);
  EXPECT_EQ(notifier_->sent[1].request.replaces_id, id);
  EXPECT_EQ(notifier_->Accept(1), id);
  notifier_->Click(id);
  EXPECT_EQ(second->events, (std::vector<std::string>{"displayed", "clicked "}));
  EXPECT_EQ(first->events.size(), 2u);
}

TEST_F(ToasterTest, NotificationsWithoutTagAreKeptApart) {
  auto a = Show("a");
  auto b = Show("b");
  uint32_t id_a = notifier_->Accept(0);
  uint32_t id_b = notifier_->Accept(1);
  notifier_->Close(id_b, 1);
  notifier_->Click(id_a);
  EXPECT_EQ(a->events, (std::vector<std::string>{"displayed", "clicked "}));
  EXPECT_EQ(b->events, (std::vector<std::string>{"displayed", "closed"}));
  EXPECT_EQ(view().shown_count(), 0u);
}

TEST_F(ToasterTest, ARefusedNotifyIsAnError) {
  auto notification = Show("a");
  notifier_->Refuse(0);
  EXPECT_EQ(notification->events, std::vector<std::string>{"error Unable to display."});
  notifier_->Vanish();
  EXPECT_EQ(notification->events.size(), 1u);
}

// With no server on the bus, its name "vanishes" before any Notify has been
// answered: the notifications sent meanwhile still end in their error.
TEST_F(ToasterTest, TheServerLeavingDoesNotEndNotificationsItNeverShowed) {
  auto shown = Show("a");
  auto waiting = Show("b");
  uint32_t id = notifier_->Accept(0);
  notifier_->Vanish();
  EXPECT_EQ(shown->events, (std::vector<std::string>{"displayed", "closed"}));
  EXPECT_TRUE(waiting->events.empty());
  notifier_->Refuse(1);
  EXPECT_EQ(waiting->events, std::vector<std::string>{"error Unable to display."});
  notifier_->Click(id);
  EXPECT_EQ(shown->events.size(), 2u);
}

TEST_F(ToasterTest, HowLongTheServerShowsIt) {
  struct Case {
    const char* name;
    int32_t display_ms;  // 0: never set
    bool requires_interaction;
    int32_t expire_timeout_ms;
  } cases[] = {
      {"the desktop's own time", 0, false, -1},
      {"the page's display time", 1000, false, 1000},
      {"until the user acts", 0, true, 0},
      {"until the user acts, whatever the display time", 1000, true, 0},
  };
  for (const Case& c : cases) {
    GetToastSettings() = ToastSettings();
    if (c.display_ms) controller_->SetOptions(ReaderOf({{"displayMS", c.display_ms}}, nullptr));
    Show(c.name, "",
         [&c](RecordingNotification& n) { n.requires_interaction = c.requires_interaction; });
    EXPECT_EQ(notifier_->sent.back().request.expire_timeout_ms, c.expire_timeout_ms) << c.name;
  }
}

TEST_F(ToasterTest, TheIconGoesOutWithTheNotificationOnceLoaded) {
  std::vector<std::function<void(const std::string&)>> loads;
  auto with_icon = [&loads](RecordingNotification& n) { n.icon_loads = &loads; };
  Show("a", "", with_icon);
  EXPECT_TRUE(notifier_->sent.empty());
  loads[0]("PNG bytes");
  ASSERT_EQ(notifier_->sent.size(), 1u);
  EXPECT_EQ(notifier_->sent[0].request.icon_bytes, "PNG bytes");

  // Withdrawn while its icon loads: never sent.
  auto withdrawn = Show("b", "", with_icon);
  Withdraw(1);
  loads[1]("PNG bytes");
  EXPECT_EQ(notifier_->sent.size(), 1u);
  EXPECT_EQ(withdrawn->events, std::vector<std::string>{"closed"});
}

TEST_F(ToasterTest, ModelsLiveUntilAnsweredAndTheBridgeUntilTheLastModel) {
  Show("a");
  uint32_t id = notifier_->Accept(0);
  EXPECT_FALSE(models_[0].expired());
  notifier_->Click(id);
  EXPECT_TRUE(models_[0].expired());

  Show("b");
  notifier_->Accept(1);
  std::weak_ptr<ToasterView> bridge = ToasterController::CurrentView();
  controller_.reset();
  EXPECT_FALSE(bridge.expired());  // the shown model holds it
  notifier_->Vanish();
  EXPECT_TRUE(bridge.expired());
  EXPECT_EQ(ToasterController::CurrentView(), nullptr);
}

TEST_F(ToasterTest, LogLines) {
  testing::TraceCapture trace("-toaster-");
  {
    std::shared_ptr<ToasterModelBase> model;
    {
      ToasterController controller;
      model = controller.CreateModel(std::make_shared<RecordingNotification>("Hi", "r1"));
      model->Clicked();
      model->Closed(true);  // after the click: no second event, no line
    }
  }
  controller_.reset();
  std::vector<std::string> expected = {
      "ToasterController created",
      "ToasterModelBase created - title: Hi  replaceId: r1",
      "ToasterModelBase Clicked - title: Hi  replaceId: r1",
      "ToasterController destroyed",
      "~ToasterController - remaining ToasterView refs: 1",
      "ToasterModelBase destroyed - title: Hi  replaceId: r1",
      "ToasterController destroyed",
  };
  EXPECT_EQ(trace.messages(), expected);
}

}  // namespace
}  // namespace nimbral
