#pragma once

#include <optional>
#include <string>

namespace nimbral {

// The main window's place kept between runs, as it is when not maximised:
// its frame's left and top edges (screen coordinates of platform/Screens.h,
// y upwards) and its content's size, and whether it was maximised. Stored as a small key file:
//   [main-window]
//   x=120
//   y=80
//   width=1024
//   height=700
//   maximized=false
struct SavedWindowState {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool maximized = false;
};

// The state in `text`; nothing when a value is missing, not a number, or out
// of range (sizes 1 to 100000, places within ±100000).
std::optional<SavedWindowState> ParseWindowState(const std::string& text);
std::string FormatWindowState(const SavedWindowState& state);

// Reads the file; nothing when it is missing or unreadable.
std::optional<SavedWindowState> ReadWindowStateFile(const std::string& path);
// Writes through a temporary file and a rename, creating the folder; false
// when that fails.
bool WriteWindowStateFile(const std::string& path, const SavedWindowState& state);

}  // namespace nimbral
