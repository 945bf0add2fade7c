#include "main/MainWindowPlacement.h"

#include <algorithm>

#include "core/Log.h"
#include "core/NimbralSwitches.h"
#include "engine/Tasks.h"

namespace nimbral {
namespace {

constexpr double kLeastVisible = 64;
constexpr int64_t kWriteDelayMs = 1000;

double Overlap(double a, double a_length, double b, double b_length) {
  return std::min(a + a_length, b + b_length) - std::max(a, b);
}

// The screen that shows enough of `frame`, or nullptr.
const Screen* ScreenShowing(const ScreenRect& frame, const std::vector<Screen>& screens) {
  for (const Screen& screen : screens) {
    const ScreenRect& area = screen.visible_frame;
    if (Overlap(frame.x, frame.width, area.x, area.width) >= kLeastVisible &&
        Overlap(frame.y, frame.height, area.y, area.height) >= kLeastVisible) {
      return &screen;
    }
  }
  return nullptr;
}

}  // namespace

MainWindowPlacement& MainWindowPlacement::Get() {
  static MainWindowPlacement* placement = new MainWindowPlacement();  // kept until exit
  return *placement;
}

bool MainWindowPlacement::Restore(NativeWindow& native, const std::vector<Screen>& screens) {
  if (restored_ || path_.empty()) return false;
  restored_ = true;
  std::optional<SavedWindowState> saved = ReadWindowStateFile(path_);
  if (!saved) return false;
  // Kept: the frame's left and top edges and the content's size (the
  // manager's frame around it may not be known yet when a new window is
  // placed, so the top edge stays where it was, whatever its height).
  ScreenRect frame{saved->x, saved->y - saved->height, saved->width, saved->height};
  const Screen* screen = ScreenShowing(frame, screens);
  if (!screen) {
    NIMBRAL_TRACE(kTraceApp) << "MainWindowPlacement: the saved place is on no screen now";
    return false;
  }
  const FrameExtents extents = native.Extents();
  frame.width = std::min(frame.width + extents.left + extents.right, screen->visible_frame.width);
  frame.height =
      std::min(frame.height + extents.top + extents.bottom, screen->visible_frame.height);
  frame.y = saved->y - frame.height;
  native.SetFrame(frame);
  normal_frame_ = ScreenRect{saved->x, saved->y, saved->width, saved->height};
  maximized_ = saved->maximized;
  if (saved->maximized) native.Maximize();
  return true;
}

void MainWindowPlacement::Note(const NativeWindow& native) {
  if (native.IsMinimized()) return;
  maximized_ = native.IsMaximized();
  // The size to come back to after maximising is the one before it.
  if (!maximized_) {
    const ScreenRect frame = native.Frame();
    const ScreenRect content = ContentRectForFrameRect(frame, native.Extents());
    normal_frame_ = ScreenRect{frame.x, frame.MaxY(), content.width, content.height};
  }
}

void MainWindowPlacement::Changed(const NativeWindow& native) {
  if (path_.empty()) return;
  Note(native);
  if (write_pending_) return;
  write_pending_ = true;
  PostDelayedTask(
      ThreadId::kUI,
      [this]() {
        if (!write_pending_) return;  // written meanwhile
        Write();
      },
      kWriteDelayMs);
}

void MainWindowPlacement::SaveNow(const NativeWindow& native) {
  if (path_.empty()) return;
  Note(native);
  Write();
}

void MainWindowPlacement::Write() {
  write_pending_ = false;
  if (!normal_frame_) return;
  SavedWindowState state{normal_frame_->x, normal_frame_->y, normal_frame_->width,
                         normal_frame_->height, maximized_};
  if (!WriteWindowStateFile(path_, state)) {
    NIMBRAL_LOG(kLogError) << "Cannot write the window state to " << path_;
  }
}

}  // namespace nimbral
