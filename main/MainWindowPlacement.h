#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/WindowStateFile.h"
#include "platform/NativeWindow.h"
#include "platform/Screens.h"

namespace nimbral {

// Keeps the main window's size, place and maximised state between runs in a
// file under the user's config folder. The first main window of a run is
// placed as the last one was left, before it is first shown; a page's own
// moveTo/resizeTo come later and win. UI thread only.
class MainWindowPlacement {
 public:
  static MainWindowPlacement& Get();

  // Where the state is kept; empty (the default) keeps nothing.
  void set_path(std::string path) { path_ = std::move(path); }
  const std::string& path() const { return path_; }

  // Places a new main window as saved, once per run, when the saved frame
  // still lies on a screen (at least 64 pixels of it); its size is cut to
  // that screen's work area. True when it placed the window.
  bool Restore(NativeWindow& native, const std::vector<Screen>& screens);
  // The main window moved, resized or changed state: written a second later
  // (one write for a drag).
  void Changed(const NativeWindow& native);
  // Written now (the main window closes).
  void SaveNow(const NativeWindow& native);

 private:
  void Note(const NativeWindow& native);
  void Write();

  std::string path_;
  bool restored_ = false;
  // While not maximised: the frame's left and top edges (x, y) and the
  // content's size.
  std::optional<ScreenRect> normal_frame_;
  bool maximized_ = false;
  bool write_pending_ = false;
};

}  // namespace nimbral
