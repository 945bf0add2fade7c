#include "core/WindowStateFile.h"

#include <gtest/gtest.h>

#include "tests/fakes/ScopedTempDir.h"

namespace nimbral {
namespace {

TEST(WindowStateFile, WrittenStateReadsBackThroughNewFolders) {
  ScopedTempDir dir;
  std::string path = dir.path() + "/config/nimbral/window-state.ini";
  SavedWindowState state{-120, 80, 1024, 700, true};
  ASSERT_TRUE(WriteWindowStateFile(path, state));
  std::optional<SavedWindowState> read = ReadWindowStateFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->x, -120);
  EXPECT_EQ(read->y, 80);
  EXPECT_EQ(read->width, 1024);
  EXPECT_EQ(read->height, 700);
  EXPECT_TRUE(read->maximized);
  EXPECT_FALSE(ReadWindowStateFile(dir.path() + "/missing.ini"));
}

TEST(WindowStateFile, DamagedFilesAreIgnored) {
  const char* const damaged[] = {
      "",
      "x=1\ny=2\nwidth=3\nheight=4\n",                               // no section
      "[main-window]\nx=1\ny=2\nwidth=3\n",                          // no height
      "[main-window]\nx=1\ny=2\nwidth=0\nheight=4\n",                // empty size
      "[main-window]\nx=1\ny=2\nwidth=3px\nheight=4\n",              // not a number
      "[main-window]\nx=nan\ny=2\nwidth=3\nheight=4\n",              // not finite
      "[main-window]\nx=1e9\ny=2\nwidth=3\nheight=4\n",              // far away
      "[other]\nx=1\ny=2\nwidth=3\nheight=4\n[main-window]\nx=5\n",  // keys of another section
  };
  for (const char* text : damaged) EXPECT_FALSE(ParseWindowState(text)) << text;
  std::optional<SavedWindowState> fine =
      ParseWindowState("# kept\n[main-window]\n x = 1 \ny=2\nwidth=3\nheight=4\nmaximized=yes\n");
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->x, 1);
  EXPECT_FALSE(fine->maximized);
}

}  // namespace
}  // namespace nimbral
