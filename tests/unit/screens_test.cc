#include <gtest/gtest.h>

#include "platform/Screens.h"
#include "tests/fakes/FakeScreens.h"

namespace nimbral {
namespace {

// Primary 1920 × 1080; a 1280 × 1024 screen on its left, top-aligned (its
// bottom edge 56 above the primary's).
std::vector<Screen> TwoScreens() {
  return {FakeScreens::MakeScreen(101, true, 0, 0, 1920, 1080, 40),
          FakeScreens::MakeScreen(202, false, -1280, 56, 1280, 1024)};
}

TEST(ScreensTest, LookupByIdAndPoint) {
  const std::vector<Screen> screens = TwoScreens();
  EXPECT_EQ(101, FirstScreen(screens)->id);
  EXPECT_FALSE(FirstScreen({}).has_value());
  EXPECT_EQ(202, ScreenWithId(screens, 202)->id);
  EXPECT_FALSE(ScreenWithId(screens, 0).has_value());
  EXPECT_FALSE(ScreenWithId(screens, 303).has_value());

  struct Case {
    double x, y;
    int id;
  } cases[] = {{0, 0, 101},      {1919, 1079, 101}, {1920, 0, 0},    {-1, 56, 202},
               {-1280, 56, 202}, {-1, 55, 0},       {-1281, 500, 0}, {500, -1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.id, ScreenIdAtPoint(screens, c.x, c.y)) << c.x << "," << c.y;
  }
}

TEST(ScreensTest, WebTopOfScreen) {
  const std::vector<Screen> screens = TwoScreens();
  EXPECT_EQ(0, WebTopOfScreen(screens, screens[0]));
  // Top-aligned with the primary screen: web y 0.
  EXPECT_EQ(0, WebTopOfScreen(screens, screens[1]));
  // A screen below the primary one starts at the primary's height.
  Screen below = FakeScreens::MakeScreen(3, false, 0, -768, 1024, 768);
  EXPECT_EQ(1080, WebTopOfScreen(screens, below));
  // Without a screen list: the bottom edge itself.
  EXPECT_EQ(-768, WebTopOfScreen({}, below));
}

TEST(ScreensTest, DefaultIsEmptyUntilSet) {
  EXPECT_TRUE(Screens::Default().List().empty());
  FakeScreens fake;
  fake.screens = TwoScreens();
  ScopedDefaultScreens scoped(&fake);
  EXPECT_EQ(2u, Screens::Default().List().size());
  int changes = 0;
  int token = Screens::Default().AddChangeObserver([&] { ++changes; });
  fake.FireChange();
  Screens::Default().RemoveChangeObserver(token);
  fake.FireChange();
  EXPECT_EQ(1, changes);
}

}  // namespace
}  // namespace nimbral
