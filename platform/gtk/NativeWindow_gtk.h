#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "platform/NativeWindow.h"
#include "platform/gtk/CloakView_gtk.h"
#include "platform/gtk/NavigationBar_gtk.h"

namespace nimbral {

// A GtkWindow made by the engine, laid out as
//   [menu bar (when one is attached)][navigation bar][overlay {page slot, cloak}]
// with the window manager's own decorations. The engine puts the web view
// into the page slot (the window's "nimbral-content-slot" data).
//
// Geometry read right after a change answers the requested frame until the
// window manager has confirmed it (or for at most half a second), so that a
// page reads back what it just set.
class NativeWindowGtk : public NativeWindow {
 public:
  NativeWindowGtk(GtkWindow* window, NativeWindowStyle style);
  ~NativeWindowGtk() override;

  void SetDelegate(NativeWindowDelegate* delegate) override { delegate_ = delegate; }
  void SetTitle(const std::string& title) override;

  ScreenRect Frame() const override;
  FrameExtents Extents() const override;
  void SetFrame(const ScreenRect& frame) override;
  void SetFrameOrigin(double x, double y) override;
  void SetContentMinSize(double width, double height) override;
  void GetContentMinSize(double* width, double* height) const override;
  bool IsResizable() const override { return style_ == NativeWindowStyle::kNormal; }

  void AnimateFrame(const ScreenRect& end, std::function<void()> on_end) override;
  void FinishAnimation() override;
  bool IsAnimating() const override { return tick_id_ != 0; }

  void Present() override;
  void Hide() override;
  bool IsVisible() const override;
  bool IsActive() const override;
  void Minimize() override;
  void Deminimize() override;
  bool IsMinimized() const override;
  void Maximize() override;
  void Unmaximize() override;
  bool IsMaximized() const override;
  void SetUrgent(bool urgent) override;
  bool IsUrgent() const override;
  void Close() override;
  bool IsTopmostAt(double x, double y) const override;

  ScreenRect PageRect() const override;
  double MenuBarHeight() const override;
  void ShowCloak(std::function<void()> on_painted) override;
  void HideCloak() override;
  void FocusPage() override;

  void SetNavigationBarDelegate(NavigationBarDelegate* delegate) override;
  void SetNavigationBarShown(bool shown) override;
  bool IsNavigationBarShown() const override;
  void SetNavControlEnabled(NavControl control, bool enabled) override;
  bool IsNavControlEnabled(NavControl control) const override;
  void SetUrlText(const std::string& text) override;
  std::string UrlText() const override;
  void FocusNavControl(NavControl control) override;

  void RunAlert(const std::string& title, const std::string& message) override;

 private:
  void BuildLayout();
  void ConnectSignals();
  // The frame as the window system has it now, in screen coordinates.
  ScreenRect ActualFrame() const;
  void ApplyFrame(const ScreenRect& frame);
  void ApplySizeHints(int content_width, int content_height);
  void LearnExtents();
  bool HasPendingFrame() const;

  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void OnActiveNotify(GObject*, GParamSpec*, gpointer self);
  static void OnDestroy(GtkWidget*, gpointer self);
  static gboolean OnTick(GtkWidget*, GdkFrameClock* clock, gpointer self);

  GtkWindow* window_;
  NativeWindowStyle style_;
  NativeWindowDelegate* delegate_ = nullptr;
  GtkWidget* column_ = nullptr;
  GtkWidget* overlay_ = nullptr;
  GtkWidget* page_slot_ = nullptr;
  NavigationBarGtk nav_bar_;
  std::unique_ptr<CloakViewGtk> cloak_;

  FrameExtents extents_;
  ScreenRect last_reported_;  // what the delegate was last told
  ScreenRect pending_frame_;  // requested, not yet confirmed
  gint64 pending_since_ = 0;  // monotonic µs; 0 when nothing is pending
  double min_width_ = 0;
  double min_height_ = 0;
  GdkWindowState state_ = GdkWindowState(0);

  guint tick_id_ = 0;
  gint64 animation_start_ = 0;
  ScreenRect animation_from_;
  ScreenRect animation_to_;
  std::function<void()> animation_end_;
};

}  // namespace nimbral
