#include "platform/gtk/NativeWindow_gtk.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>

#include "platform/gtk/ScreenCoordinates_gtk.h"
#include "platform/gtk/X11Stacking_gtk.h"

namespace nimbral {
namespace {

const char kContentSlotKey[] = "nimbral-content-slot";
// The box whose first child the menu platform makes the menu bar.
const char kWindowBoxKey[] = "nimbral-window-box";
constexpr gint64 kPendingLimitUs = 500 * 1000;
constexpr double kAnimationUs = 200 * 1000;
// X11 keeps coordinates in 16 bits: origins and sizes stay inside them.
constexpr double kMinCoordinate = -32768;
constexpr double kMaxCoordinate = 32767;

// Decorations learnt from the first mapped window of each style: a window not
// yet mapped has none of its own.
FrameExtents g_known_extents[3];

double Clamp(double value, double low, double high) { return std::min(std::max(value, low), high); }

ScreenRect ToX11Range(const ScreenRect& rect) {
  ScreenRect result;
  result.width = Clamp(std::round(rect.width), 1, kMaxCoordinate);
  result.height = Clamp(std::round(rect.height), 1, kMaxCoordinate);
  result.x = Clamp(std::round(rect.x), kMinCoordinate, kMaxCoordinate);
  result.y = Clamp(std::round(rect.y), kMinCoordinate, kMaxCoordinate);
  return result;
}

bool SameRect(const ScreenRect& a, const ScreenRect& b) {
  return std::lround(a.x) == std::lround(b.x) && std::lround(a.y) == std::lround(b.y) &&
         std::lround(a.width) == std::lround(b.width) &&
         std::lround(a.height) == std::lround(b.height);
}

}  // namespace

NativeWindowGtk::NativeWindowGtk(GtkWindow* window, NativeWindowStyle style)
    : window_(window), style_(style) {
  extents_ = g_known_extents[static_cast<int>(style)];
  BuildLayout();
  ConnectSignals();
  // Server-side decorations: the frame extents are the window manager's.
  gtk_window_set_titlebar(window_, nullptr);
  if (style_ == NativeWindowStyle::kToastHost) {
    gtk_window_set_decorated(window_, FALSE);
    gtk_window_set_skip_taskbar_hint(window_, TRUE);
    gtk_window_set_skip_pager_hint(window_, TRUE);
    gtk_window_set_accept_focus(window_, FALSE);
    gtk_window_set_focus_on_map(window_, FALSE);
    gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
    gtk_window_set_keep_above(window_, TRUE);
  }
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(window_, &width, &height);
  pending_frame_ = FrameRectForContentRect(
      {0, 0, double(std::max(width, 1)), double(std::max(height, 1))}, extents_);
  last_reported_ = pending_frame_;
}

NativeWindowGtk::~NativeWindowGtk() {
  if (!window_) return;
  if (tick_id_) gtk_widget_remove_tick_callback(GTK_WIDGET(window_), tick_id_);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_object_set_data(G_OBJECT(window_), kContentSlotKey, nullptr);
}

void NativeWindowGtk::BuildLayout() {
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  overlay_ = gtk_overlay_new();
  page_slot_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_hexpand(page_slot_, TRUE);
  gtk_widget_set_vexpand(page_slot_, TRUE);
  gtk_container_add(GTK_CONTAINER(overlay_), page_slot_);
  cloak_ = std::make_unique<CloakViewGtk>(GTK_OVERLAY(overlay_));
  gtk_box_pack_start(GTK_BOX(column), nav_bar_.widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), overlay_, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  gtk_widget_show(column);
  gtk_widget_show(overlay_);
  gtk_widget_show(page_slot_);
  g_object_set_data(G_OBJECT(window_), kContentSlotKey, page_slot_);
  g_object_set_data(G_OBJECT(window_), kWindowBoxKey, column);
  column_ = column;
}

void NativeWindowGtk::ConnectSignals() {
  GtkWidget* widget = GTK_WIDGET(window_);
  gtk_widget_add_events(widget, GDK_STRUCTURE_MASK);
  g_signal_connect(widget, "configure-event", G_CALLBACK(&NativeWindowGtk::OnConfigure), this);
  g_signal_connect(widget, "delete-event", G_CALLBACK(&NativeWindowGtk::OnDelete), this);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(&NativeWindowGtk::OnWindowState), this);
  g_signal_connect(widget, "notify::is-active", G_CALLBACK(&NativeWindowGtk::OnActiveNotify), this);
  g_signal_connect(widget, "destroy", G_CALLBACK(&NativeWindowGtk::OnDestroy), this);
}

void NativeWindowGtk::SetTitle(const std::string& title) {
  if (window_) gtk_window_set_title(window_, title.c_str());
}

// Geometry ---------------------------------------------------------------

bool NativeWindowGtk::HasPendingFrame() const {
  return pending_since_ != 0 && g_get_monotonic_time() - pending_since_ < kPendingLimitUs;
}

ScreenRect NativeWindowGtk::Frame() const {
  if (!window_ || !gtk_widget_get_mapped(GTK_WIDGET(window_)) || HasPendingFrame()) {
    return pending_frame_;
  }
  return ActualFrame();
}

ScreenRect NativeWindowGtk::ActualFrame() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return pending_frame_;
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  GdkRectangle client = {x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk)};
  ScreenRect content = ScreenCoordinates::ForDefaultDisplay().FromRoot(client);
  return FrameRectForContentRect(content, extents_);
}

FrameExtents NativeWindowGtk::Extents() const { return extents_; }

void NativeWindowGtk::LearnExtents() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk || style_ == NativeWindowStyle::kToastHost) return;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  FrameExtents extents;
  extents.left = std::max(0, x - frame.x);
  extents.top = std::max(0, y - frame.y);
  extents.right = std::max(0, frame.x + frame.width - (x + gdk_window_get_width(gdk)));
  extents.bottom = std::max(0, frame.y + frame.height - (y + gdk_window_get_height(gdk)));
  extents_ = extents;
  g_known_extents[static_cast<int>(style_)] = extents;
}

void NativeWindowGtk::SetFrame(const ScreenRect& frame) {
  if (tick_id_) {
    // A program change ends a running animation where it is.
    gtk_widget_remove_tick_callback(GTK_WIDGET(window_), tick_id_);
    tick_id_ = 0;
    animation_end_ = nullptr;
  }
  ApplyFrame(frame);
}

void NativeWindowGtk::ApplyFrame(const ScreenRect& requested) {
  if (!window_) return;
  const ScreenRect frame = ToX11Range(requested);
  const ScreenRect content = ContentRectForFrameRect(frame, extents_);
  const int width = std::max(1, static_cast<int>(std::lround(content.width)));
  const int height = std::max(1, static_cast<int>(std::lround(content.height)));
  GdkRectangle root = ScreenCoordinates::ForDefaultDisplay().ToRoot(frame);
  ApplySizeHints(width, height);
  gtk_window_move(window_, root.x, root.y);
  gtk_window_resize(window_, width, height);
  pending_frame_ =
      FrameRectForContentRect({content.x, content.y, double(width), double(height)}, extents_);
  pending_since_ = gtk_widget_get_mapped(GTK_WIDGET(window_)) ? g_get_monotonic_time() : 0;
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_)) && delegate_) {
    // No configure event comes for an unmapped window.
    const ScreenRect before = last_reported_;
    last_reported_ = pending_frame_;
    const bool moved = before.x != pending_frame_.x || before.MaxY() != pending_frame_.MaxY();
    const bool resized =
        before.width != pending_frame_.width || before.height != pending_frame_.height;
    if (moved || resized) delegate_->OnFrameChanged(moved, resized);
  }
}

void NativeWindowGtk::ApplySizeHints(int content_width, int content_height) {
  GdkGeometry hints = {};
  int mask = GDK_HINT_MIN_SIZE;
  hints.min_width = std::max(1, static_cast<int>(min_width_));
  hints.min_height = std::max(1, static_cast<int>(min_height_));
  if (style_ != NativeWindowStyle::kNormal) {
    // Fixed for the user; the program still sizes it.
    hints.min_width = hints.max_width = content_width;
    hints.min_height = hints.max_height = content_height;
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GdkWindowHints(mask));
}

void NativeWindowGtk::SetFrameOrigin(double x, double y) {
  ScreenRect frame = Frame();
  frame.x = x;
  frame.y = y;
  SetFrame(frame);
}

void NativeWindowGtk::SetContentMinSize(double width, double height) {
  min_width_ = std::max(0.0, width);
  min_height_ = std::max(0.0, height);
  if (!window_) return;
  ScreenRect content = ContentRectForFrameRect(Frame(), extents_);
  ApplySizeHints(static_cast<int>(content.width), static_cast<int>(content.height));
}

void NativeWindowGtk::GetContentMinSize(double* width, double* height) const {
  *width = min_width_;
  *height = min_height_;
}

// Animation ------------------------------------------------------------------

void NativeWindowGtk::AnimateFrame(const ScreenRect& end, std::function<void()> on_end) {
  if (!window_) return;
  if (tick_id_) gtk_widget_remove_tick_callback(GTK_WIDGET(window_), tick_id_);
  tick_id_ = 0;
  animation_from_ = Frame();
  animation_to_ = end;
  animation_end_ = std::move(on_end);
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    // No frame clock ticks for an unmapped window: arrive at once.
    FinishAnimation();
    return;
  }
  animation_start_ = 0;
  tick_id_ =
      gtk_widget_add_tick_callback(GTK_WIDGET(window_), &NativeWindowGtk::OnTick, this, nullptr);
}

void NativeWindowGtk::FinishAnimation() {
  if (tick_id_) gtk_widget_remove_tick_callback(GTK_WIDGET(window_), tick_id_);
  tick_id_ = 0;
  std::function<void()> on_end = std::move(animation_end_);
  animation_end_ = nullptr;
  if (!on_end) return;
  ApplyFrame(animation_to_);
  on_end();
}

gboolean NativeWindowGtk::OnTick(GtkWidget*, GdkFrameClock* clock, gpointer self) {
  auto* window = static_cast<NativeWindowGtk*>(self);
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (window->animation_start_ == 0) window->animation_start_ = now;
  const double t = (now - window->animation_start_) / kAnimationUs;
  if (t >= 1) {
    window->tick_id_ = 0;  // removed by returning G_SOURCE_REMOVE
    std::function<void()> on_end = std::move(window->animation_end_);
    window->animation_end_ = nullptr;
    window->ApplyFrame(window->animation_to_);
    if (on_end) on_end();
    return G_SOURCE_REMOVE;
  }
  const double eased = t * t * (3 - 2 * t);
  const ScreenRect& a = window->animation_from_;
  const ScreenRect& b = window->animation_to_;
  // The top-left corner and the size move together; y follows the top edge.
  ScreenRect step;
  step.x = a.x + (b.x - a.x) * eased;
  step.width = a.width + (b.width - a.width) * eased;
  step.height = a.height + (b.height - a.height) * eased;
  const double top = a.MaxY() + (b.MaxY() - a.MaxY()) * eased;
  step.y = top - step.height;
  window->ApplyFrame(step);
  return G_SOURCE_CONTINUE;
}

// State ------------------------------------------------------------------------

void NativeWindowGtk::Present() {
  if (!window_) return;
  GtkWidget* widget = GTK_WIDGET(window_);
  const bool was_mapped = gtk_widget_get_mapped(widget);
  if (!was_mapped) {
    // Place the window where the program last put it before the manager sees it.
    GdkRectangle root = ScreenCoordinates::ForDefaultDisplay().ToRoot(pending_frame_);
    gtk_window_move(window_, root.x, root.y);
  }
  gtk_widget_show(widget);
  if (IsMinimized()) gtk_window_deiconify(window_);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  guint32 time = (gdk && GDK_IS_X11_WINDOW(gdk)) ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window_, time);
}

void NativeWindowGtk::Hide() {
  if (!window_) return;
  if (gtk_widget_get_mapped(GTK_WIDGET(window_))) pending_frame_ = ActualFrame();
  pending_since_ = 0;
  gtk_widget_hide(GTK_WIDGET(window_));
}

bool NativeWindowGtk::IsVisible() const {
  return window_ && gtk_widget_get_visible(GTK_WIDGET(window_)) && !IsMinimized();
}

bool NativeWindowGtk::IsActive() const { return window_ && gtk_window_is_active(window_); }

void NativeWindowGtk::Minimize() {
  if (!window_) return;
  // Iconify marks the window even when it is not mapped yet.
  gtk_window_iconify(window_);
}

void NativeWindowGtk::Deminimize() {
  if (!window_) return;
  gtk_window_deiconify(window_);
  if (gtk_widget_get_visible(GTK_WIDGET(window_))) gtk_window_present(window_);
}

bool NativeWindowGtk::IsMinimized() const { return state_ & GDK_WINDOW_STATE_ICONIFIED; }

void NativeWindowGtk::Maximize() {
  if (window_) gtk_window_maximize(window_);
}

void NativeWindowGtk::Unmaximize() {
  if (window_) gtk_window_unmaximize(window_);
}

bool NativeWindowGtk::IsMaximized() const {
  return window_ && (state_ & GDK_WINDOW_STATE_MAXIMIZED || gtk_window_is_maximized(window_));
}

void NativeWindowGtk::SetUrgent(bool urgent) {
  if (window_) gtk_window_set_urgency_hint(window_, urgent);
}

bool NativeWindowGtk::IsUrgent() const { return window_ && gtk_window_get_urgency_hint(window_); }

void NativeWindowGtk::Close() {
  if (window_) gtk_window_close(window_);
}

bool NativeWindowGtk::IsTopmostAt(double x, double y) const {
  if (!window_) return false;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return false;
  const ScreenCoordinates coordinates = ScreenCoordinates::ForDefaultDisplay();
  return IsTopmostX11WindowAt(gdk, static_cast<int>(std::floor(coordinates.RootX(x))),
                              static_cast<int>(std::floor(coordinates.RootY(y))));
}

// Content ------------------------------------------------------------------

ScreenRect NativeWindowGtk::PageRect() const {
  if (!window_) return {};
  GtkAllocation page;
  gtk_widget_get_allocation(overlay_, &page);
  int x = 0;
  int y = 0;
  gtk_widget_translate_coordinates(overlay_, GTK_WIDGET(window_), 0, 0, &x, &y);
  const ScreenRect content = ContentRectForFrameRect(Frame(), extents_);
  // The page area sits at the bottom of the content area in screen terms.
  ScreenRect rect;
  rect.x = content.x + x;
  rect.width = page.width > 1 ? page.width : content.width;
  rect.height = page.height > 1
                    ? page.height
                    : content.height - MenuBarHeight() - (IsNavigationBarShown() ? 32 : 0);
  rect.y = content.MaxY() - (page.height > 1 ? y : content.height - rect.height) - rect.height;
  return rect;
}

double NativeWindowGtk::MenuBarHeight() const {
  if (!column_) return 0;
  // Whatever sits above the navigation bar and the page: the menu bar.
  double height = 0;
  GList* children = gtk_container_get_children(GTK_CONTAINER(column_));
  for (GList* child = children; child; child = child->next) {
    GtkWidget* widget = GTK_WIDGET(child->data);
    if (widget == nav_bar_.widget() || widget == overlay_ || !gtk_widget_get_visible(widget)) {
      continue;
    }
    const int allocated = gtk_widget_get_allocated_height(widget);
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_height(widget, &minimum, &natural);
    height += allocated > 1 ? allocated : natural;
  }
  g_list_free(children);
  return height;
}

void NativeWindowGtk::ShowCloak(std::function<void()> on_painted) {
  cloak_->Show(std::move(on_painted));
}

void NativeWindowGtk::HideCloak() {
  cloak_->Hide();
  FocusPage();
}

void NativeWindowGtk::FocusPage() {
  GList* children = gtk_container_get_children(GTK_CONTAINER(page_slot_));
  if (children) gtk_widget_grab_focus(GTK_WIDGET(children->data));
  g_list_free(children);
}

void NativeWindowGtk::SetNavigationBarDelegate(NavigationBarDelegate* delegate) {
  nav_bar_.set_delegate(delegate);
}

void NativeWindowGtk::SetNavigationBarShown(bool shown) { nav_bar_.SetShown(shown); }
bool NativeWindowGtk::IsNavigationBarShown() const { return nav_bar_.IsShown(); }
void NativeWindowGtk::SetNavControlEnabled(NavControl control, bool enabled) {
  nav_bar_.SetEnabled(control, enabled);
}
bool NativeWindowGtk::IsNavControlEnabled(NavControl control) const {
  return nav_bar_.IsEnabled(control);
}
void NativeWindowGtk::SetUrlText(const std::string& text) { nav_bar_.SetUrlText(text); }
std::string NativeWindowGtk::UrlText() const { return nav_bar_.UrlText(); }
void NativeWindowGtk::FocusNavControl(NavControl control) { nav_bar_.Focus(control); }

void NativeWindowGtk::RunAlert(const std::string& title, const std::string& message) {
  // The message is shown as it stands: "%s" keeps it from being read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(window_, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_NONE, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// Signals ---------------------------------------------------------------------

gboolean NativeWindowGtk::OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* window = static_cast<NativeWindowGtk*>(self);
  window->LearnExtents();
  const ScreenRect actual = window->ActualFrame();
  if (window->pending_since_ && SameRect(actual, window->pending_frame_)) {
    window->pending_since_ = 0;
  }
  if (!window->HasPendingFrame()) window->pending_frame_ = actual;
  const ScreenRect now = window->Frame();
  const ScreenRect before = window->last_reported_;
  window->last_reported_ = now;
  const bool moved = std::lround(before.x) != std::lround(now.x) ||
                     std::lround(before.MaxY()) != std::lround(now.MaxY());
  const bool resized = std::lround(before.width) != std::lround(now.width) ||
                       std::lround(before.height) != std::lround(now.height);
  if ((moved || resized) && window->delegate_) window->delegate_->OnFrameChanged(moved, resized);
  return FALSE;
}

gboolean NativeWindowGtk::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<NativeWindowGtk*>(self);
  if (!window->delegate_) return FALSE;
  return window->delegate_->OnShouldClose() ? FALSE : TRUE;
}

gboolean NativeWindowGtk::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* window = static_cast<NativeWindowGtk*>(self);
  window->state_ = event->new_window_state;
  if (window->delegate_) window->delegate_->OnStateChanged();
  return FALSE;
}

void NativeWindowGtk::OnActiveNotify(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<NativeWindowGtk*>(self);
  if (window->delegate_) window->delegate_->OnActiveChanged(window->IsActive());
}

void NativeWindowGtk::OnDestroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<NativeWindowGtk*>(self);
  if (window->tick_id_)
    gtk_widget_remove_tick_callback(GTK_WIDGET(window->window_), window->tick_id_);
  window->tick_id_ = 0;
  g_signal_handlers_disconnect_by_data(window->window_, window);
  window->window_ = nullptr;
  window->delegate_ = nullptr;
}

}  // namespace nimbral
