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
class RecordingNotification : public ToastNotification {
 public:
  RecordingNotification(std::string title, std::string replace_id)
      : title_(std::move(title)), replace_id_(std::move(replace_id)) {}
  std::string IconUrl() const override { return ""; }
  std::string Title() const override { return title_; }
  std::string Body() const override { return "body of " + title_; }
  std::string ReplaceId() const override { return replace_id_; }
  void Displayed() override { events.push_back("displayed"); }
  void Error(const std::string& message) override { events.push_back("error " + message); }
  void Closed(bool by_user) override { events.push_back(by_user ? "closed by user" : "closed"); }
  void Clicked(const std::string& token) override { events.push_back("clicked " + token); }

  std::vector<std::string> events;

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
      return std::make_shared<DesktopToasterView>(std::move(notifier));
    });
  }
  void TearDown() override {
    // Shown models hold the bridge: end them so the next test starts afresh.
    if (std::shared_ptr<ToasterView> left = ToasterController::CurrentView()) {
      static_cast<DesktopToasterView&>(*left).OnServiceGone();
    }
    ToasterController::SetViewFactory(nullptr);
    GetToastSettings() = ToastSettings();
  }

  // Shows a new notification through the controller's bridge.
  std::shared_ptr<RecordingNotification> Show(const std::string& title,
                                              const std::string& replace_id = "") {
    auto notification = std::make_shared<RecordingNotification>(title, replace_id);
    std::shared_ptr<ToasterModelBase> model = controller_->CreateModel(notification);
    EXPECT_TRUE(model && model->Prepare() && model->view()->Show(model));
    models_.push_back(model);
    return notification;
  }
  DesktopToasterView& view() {
    return static_cast<DesktopToasterView&>(*ToasterController::CurrentView());
  }

  std::unique_ptr<ToasterController> controller_ = std::make_unique<ToasterController>();
  FakeDesktopNotifier* notifier_ = nullptr;
  int views_made_ = 0;
  std::vector<std::weak_ptr<ToasterModelBase>> models_;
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
  models_[0].lock()->view()->Close(*models_[0].lock());
  EXPECT_EQ(notification->events, (std::vector<std::string>{"displayed", "closed"}));
  EXPECT_EQ(notifier_->closed, std::vector<uint32_t>{id});
  // A later click on it does nothing; the same tag shows again.
  notifier_->Click(id);
  EXPECT_EQ(notification->events.size(), 2u);
  Show("b", "tag");
  EXPECT_EQ(notifier_->sent.size(), 2u);
  EXPECT_EQ(notifier_->sent[1].request.replaces_id, 0u);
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

TEST_F(ToasterTest, ModelsLiveUntilAnsweredAndTheBridgeUntilTheLastModel) {
  Show("a");
  uint32_t id = notifier_->Accept(0);
  EXPECT_FALSE(models_[0].expired());
  notifier_->Click(id);
  EXPECT_TRUE(models_[0].expired());

  Show("b");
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
