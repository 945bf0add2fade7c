#include "core/NimbralHotKeyRegistrar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/FakeHotKeyPort.h"

namespace nimbral {
namespace {

const uint32_t kCmd = kHotKeyCommand;
const uint32_t kShift = kHotKeyShift;
const uint32_t kCtrl = kHotKeyControl;
const uint32_t kOpt = kHotKeyOption;

TEST(HotKeyStringTest, ParsesModifiersAndKey) {
  struct {
    const char* key;
    char16_t character;
    uint32_t modifiers;
  } cases[] = {
      {"xs+k", u'k', kCmd | kShift},
      {"x+0xF70F", 0xF70F, kCmd},
      {"x+0XF704", 0xF704, kCmd},
      {"k", u'k', 0},
      {"K", u'K', 0},  // upper case stays: the keymap decides
      {"x+0x0", u'?', kCmd},
      {"x+0xFFFF", u'?', kCmd},
      {"x+0x1F600", u'?', kCmd},
      {"x+0x123456789", u'?', kCmd},  // too large, however many digits
      {"x+0xZZ", u'?', kCmd},
      {"cosx+a", u'a', kCtrl | kOpt | kShift | kCmd},
      {"qX+k", u'k', 0},  // other letters, and upper case, are no modifiers
      {"x++", u'+', kCmd},
      {"x+", u'?', kCmd},
      {"", u'?', 0},
      {"xk", u'x', 0},  // no "+": the whole text is the key
      {"o+\xC3\xA9", 0xE9, kOpt},
      {"x+\xF0\x9F\x98\x80", 0xD83D, kCmd},  // first UTF-16 unit of U+1F600
  };
  for (const auto& c : cases) {
    HotKeyDescription parsed = ParseHotKeyString(c.key);
    EXPECT_EQ(static_cast<uint32_t>(parsed.character), static_cast<uint32_t>(c.character)) << c.key;
    EXPECT_EQ(parsed.modifiers, c.modifiers) << c.key;
  }
}

class HotKeyRegistrarTest : public ::testing::Test {
 protected:
  // A small US-like keymap: key codes 8 and up; k on 45 and again on 100,
  // z on 52, F12 on 96 (which the layout also reports as typing "x").
  static KeyboardLayout UsLayout() {
    KeyboardLayout layout;
    layout.min_key_code = 8;
    layout.groups.assign(1, std::vector<uint32_t>(248, 0));
    auto set = [&](uint32_t code, uint32_t character) { layout.groups[0][code - 8] = character; };
    set(24, 'q');
    set(45, 'k');
    set(52, 'z');
    set(53, 'x');
    set(61, '/');
    set(96, 'w');
    set(100, 'k');
    return layout;
  }

  void SetUp() override { Make(); }

  void Make() {
    registrar_.reset();
    auto port = std::make_unique<FakeHotKeyPort>();
    port_ = port->state();
    port_->layout = UsLayout();
    port_->function_keys = {{FunctionKey::kF12, 96}, {FunctionKey::kF1, 67}};
    make_port_ = std::move(port);
  }
  NimbralHotKeyRegistrar& Registrar() {
    if (!registrar_) {
      registrar_ = std::make_unique<NimbralHotKeyRegistrar>(
          std::move(make_port_), [this](int32_t tag) { commands_.push_back(tag); });
    }
    return *registrar_;
  }

  std::unique_ptr<FakeHotKeyPort> make_port_;
  std::shared_ptr<FakeHotKeyPort::State> port_;
  std::unique_ptr<NimbralHotKeyRegistrar> registrar_;
  std::vector<int32_t> commands_;
};

TEST_F(HotKeyRegistrarTest, KeyStringsBecomeGrabs) {
  using Grabs = std::set<FakeHotKeyPort::Combination>;
  struct {
    const char* key;
    bool registered;
    Grabs grabbed;
  } cases[] = {
      {"xs+k", true, {{45, kCmd | kShift}}},  // the lowest key code that types k
      {"x+0xF70F", true, {{96, kCmd}}},
      {"k", true, {{45, 0}}},
      {"x+w", false, {}},       // w's only key is F12, which the function keys keep
      {"x+0x0", false, {}},     // "?" is no key's base character here
      {"xs+K", false, {}},      // upper case: no key types it unshifted
      {"x+0xF746", false, {}},  // Help: no such key on this keyboard
  };
  for (const auto& c : cases) {
    Make();
    EXPECT_EQ(Registrar().RegisterHotKey(7, c.key), c.registered) << c.key;
    EXPECT_EQ(port_->grabbed, c.grabbed) << c.key;
    EXPECT_EQ(Registrar().registered_hot_keys().size(), c.registered ? 1u : 0u) << c.key;
  }
  // Never key code 0 (AnyKey on X11: every key of the desktop).
  Make();
  Registrar().RegisterHotKey(1, "x+0x0");
  EXPECT_EQ(port_->grab_calls, 0);
}

TEST_F(HotKeyRegistrarTest, SecondRegistrationOfACombinationIsRefused) {
  EXPECT_TRUE(Registrar().RegisterHotKey(1, "x+k"));
  EXPECT_FALSE(Registrar().RegisterHotKey(2, "x+k"));
  EXPECT_TRUE(Registrar().IsRegisteredHotKey(u'k', kCmd));
  EXPECT_FALSE(Registrar().IsRegisteredHotKey(u'k', kCmd | kShift));
  EXPECT_TRUE(Registrar().RegisterHotKey(3, "xs+k"));  // other modifiers: another key
  port_->Press(45, kCmd);
  EXPECT_EQ(commands_, std::vector<int32_t>{1});
}

TEST_F(HotKeyRegistrarTest, UnregisterRemovesTheFirstWithTheTagOnly) {
  ASSERT_TRUE(Registrar().RegisterHotKey(5, "x+k"));
  ASSERT_TRUE(Registrar().RegisterHotKey(5, "x+z"));
  Registrar().UnregisterHotKey(5);
  EXPECT_EQ(port_->grabbed, (std::set<FakeHotKeyPort::Combination>{{52, kCmd}}));
  ASSERT_EQ(Registrar().registered_hot_keys().size(), 1u);
  EXPECT_EQ(Registrar().registered_hot_keys()[0]->character(), u'z');
  Registrar().UnregisterHotKey(99);  // unknown tag: nothing
  Registrar().UnregisterHotKey(5);
  EXPECT_TRUE(port_->grabbed.empty());
  EXPECT_TRUE(Registrar().RegisterHotKey(6, "x+k"));  // free again
}

TEST_F(HotKeyRegistrarTest, CombinationHeldByAnotherProgramIsNotKept) {
  port_->held_elsewhere.insert({45, kCmd});
  EXPECT_FALSE(Registrar().RegisterHotKey(1, "x+k"));
  EXPECT_TRUE(Registrar().registered_hot_keys().empty());
  EXPECT_TRUE(port_->grabbed.empty());
  port_->held_elsewhere.clear();
  EXPECT_TRUE(Registrar().RegisterHotKey(1, "x+k"));
}

// A desktop that asks the user first: the registration answers false but is
// kept, so the desktop's later yes makes the key work; asking again then
// answers true, and unregistering withdraws a grab still waiting.
TEST_F(HotKeyRegistrarTest, GrabTheDesktopHasYetToDecideIsKept) {
  port_->undecided = {{45, kCmd}, {52, kCmd}};
  EXPECT_FALSE(Registrar().RegisterHotKey(1, "x+k"));
  EXPECT_FALSE(Registrar().RegisterHotKey(2, "x+z"));
  ASSERT_EQ(Registrar().registered_hot_keys().size(), 2u);
  EXPECT_TRUE(Registrar().registered_hot_keys()[0]->is_pending());
  EXPECT_FALSE(Registrar().RegisterHotKey(1, "x+k"));  // still undecided

  port_->Agree({45, kCmd});
  port_->Press(45, kCmd);
  EXPECT_EQ(commands_, std::vector<int32_t>{1});
  EXPECT_FALSE(Registrar().RegisterHotKey(3, "x+k"));  // another tag: taken
  EXPECT_TRUE(Registrar().RegisterHotKey(1, "x+k"));
  EXPECT_TRUE(Registrar().registered_hot_keys()[0]->is_registered());

  Registrar().UnregisterHotKey(2);
  EXPECT_TRUE(port_->waiting.empty());
  Registrar().UnregisterHotKey(1);
  EXPECT_TRUE(port_->grabbed.empty());
  EXPECT_TRUE(Registrar().registered_hot_keys().empty());
}

TEST_F(HotKeyRegistrarTest, PressSendsTheTagUnlessItIsZero) {
  ASSERT_TRUE(Registrar().RegisterHotKey(31016, "x+k"));
  ASSERT_TRUE(Registrar().RegisterHotKey(0, "x+z"));
  port_->Press(45, kCmd);
  port_->Press(52, kCmd);             // tag 0: ignored
  port_->pressed(45, kCmd | kShift);  // not registered with these modifiers
  EXPECT_EQ(commands_, std::vector<int32_t>{31016});
  registrar_.reset();  // destruction releases every grab
  EXPECT_TRUE(port_->grabbed.empty());
}

TEST_F(HotKeyRegistrarTest, LayoutChangeMovesGrabsToTheCharactersNewKeys) {
  ASSERT_TRUE(Registrar().RegisterHotKey(1, "xs+z"));
  ASSERT_TRUE(Registrar().RegisterHotKey(2, "x+q"));
  // A German-like layout: z moves to 29 (where y was), y to 52; q vanishes.
  KeyboardLayout german = UsLayout();
  german.groups[0][29 - 8] = 'z';
  german.groups[0][52 - 8] = 'y';
  german.groups[0][24 - 8] = 0;
  port_->layout = german;
  port_->layout_changed();
  EXPECT_EQ(port_->grabbed, (std::set<FakeHotKeyPort::Combination>{{29, kCmd | kShift}}));
  port_->Press(29, kCmd | kShift);
  port_->Press(52, kCmd | kShift);
  EXPECT_EQ(commands_, std::vector<int32_t>{1});
  // Back: q is typed again and its hot key comes back.
  port_->layout = UsLayout();
  port_->layout_changed();
  EXPECT_EQ(port_->grabbed,
            (std::set<FakeHotKeyPort::Combination>{{52, kCmd | kShift}, {24, kCmd}}));
}

TEST_F(HotKeyRegistrarTest, LettersMissingFromTheCurrentGroupComeFromTheFirstGroupTypingThem) {
  KeyboardLayout layout = UsLayout();
  std::vector<uint32_t> cyrillic(248, 0);
  cyrillic[45 - 8] = 0x43B;  // л on the k key
  cyrillic[24 - 8] = 0x439;  // й on the q key
  cyrillic[53 - 8] = 'k';    // a made-up k on the x key, in the current group
  layout.groups.push_back(cyrillic);
  layout.current_group = 1;
  port_->layout = layout;
  EXPECT_EQ(Registrar().KeyCodeFor(0x43B), 45u);
  EXPECT_EQ(Registrar().KeyCodeFor(u'k'), 53u);  // the current group comes first
  EXPECT_EQ(Registrar().KeyCodeFor(u'z'), 52u);  // only in the first group
  EXPECT_EQ(Registrar().KeyCodeFor(u'q'), 24u);
}

TEST_F(HotKeyRegistrarTest, WithoutX11NothingIsGrabbed) {
  port_->available = false;
  EXPECT_FALSE(Registrar().RegisterHotKey(1, "x+k"));
  EXPECT_FALSE(Registrar().RegisterHotKey(2, "x+z"));
  EXPECT_EQ(port_->grab_calls, 0);
  EXPECT_EQ(Registrar().KeyCodeFor(u'k'), 0u);
}

}  // namespace
}  // namespace nimbral
