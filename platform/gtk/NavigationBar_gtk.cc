/*
 * Builds the navigation bar's widgets and relays their events to the delegate. The constructor
 * packs four tagged buttons and a stretching URL entry into a box inside a revealer that starts
 * hidden. SetShown shows the revealer before sliding it in, and hides it only once the slide out
 * has finished (OnChildRevealed) or at once when it is unmapped. Clicks find their control through
 * the tag on the button, and Enter in the entry sends the entry's current text.
 */
#include "platform/gtk/NavigationBar_gtk.h"

namespace nimbral {
namespace {

const char kControlKey[] = "nimbral-nav-control";
constexpr int kBarHeight = 32;
constexpr int kControlHeight = 22;
constexpr int kButtonWidth = 72;
constexpr int kEdge = 8;
constexpr int kSlideMs = 200;

}  // namespace

NavigationBarGtk::NavigationBarGtk() : revealer_(gtk_revealer_new()) {
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer_),
                                   GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  gtk_revealer_set_transition_duration(GTK_REVEALER(revealer_), kSlideMs);
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), FALSE);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  // With a 32-pixel bar and 22-pixel controls this is (32 - 22) / 2 = 5, which centres the
  // controls vertically.
  const int margin = (kBarHeight - kControlHeight) / 2;  // 5 above, 5 below
  gtk_widget_set_margin_top(box, margin);
  gtk_widget_set_margin_bottom(box, margin);
  gtk_widget_set_margin_start(box, kEdge);
  gtk_widget_set_margin_end(box, kEdge);
  gtk_widget_set_size_request(box, -1, kControlHeight);

  buttons_[0] = AddButton(box, "Back", NavControl::kBack);
  buttons_[1] = AddButton(box, "Forward", NavControl::kForward);
  buttons_[2] = AddButton(box, "Reload", NavControl::kReload);
  buttons_[3] = AddButton(box, "Stop", NavControl::kStop);

  url_ = gtk_entry_new();
  // One character of natural width lets the entry shrink with the window, while hexpand makes it
  // take whatever width the buttons leave.
  gtk_entry_set_width_chars(GTK_ENTRY(url_), 1);
  gtk_widget_set_size_request(url_, -1, kControlHeight);
  gtk_widget_set_margin_start(url_, kEdge);
  gtk_widget_set_hexpand(url_, TRUE);
  g_signal_connect(url_, "activate", G_CALLBACK(&NavigationBarGtk::OnActivate), this);
  gtk_box_pack_start(GTK_BOX(box), url_, TRUE, TRUE, 0);

  gtk_container_add(GTK_CONTAINER(revealer_), box);
  gtk_widget_show_all(box);
  // The box's children are shown already, but the revealer stays hidden, and this keeps a later
  // show_all on the window from showing it before SetShown(true).
  gtk_widget_set_no_show_all(revealer_, TRUE);
  g_signal_connect(revealer_, "notify::child-revealed",
                   G_CALLBACK(&NavigationBarGtk::OnChildRevealed), this);
}

GtkWidget* NavigationBarGtk::AddButton(GtkWidget* box, const char* title, NavControl control) {
  GtkWidget* button = gtk_button_new_with_label(title);
  gtk_widget_set_size_request(button, kButtonWidth, kControlHeight);
  // The tag is the control plus one, because a button without the data reads back as 0, so
  // OnClicked can tell "no tag" apart from the first control.
  g_object_set_data(G_OBJECT(button), kControlKey, GINT_TO_POINTER(static_cast<int>(control) + 1));
  g_signal_connect(button, "clicked", G_CALLBACK(&NavigationBarGtk::OnClicked), this);
  gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
  return button;
}

void NavigationBarGtk::SetShown(bool shown) {
  // A repeated call would otherwise restart the slide.
  if (shown == shown_) return;
  shown_ = shown;
  if (shown) gtk_widget_show(revealer_);
  gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_), shown);
  // An unmapped revealer never finishes its transition: hide it at once.
  if (!shown && !gtk_widget_get_mapped(revealer_)) gtk_widget_hide(revealer_);
}

void NavigationBarGtk::OnChildRevealed(GObject*, GParamSpec*, gpointer self) {
  auto* bar = static_cast<NavigationBarGtk*>(self);
  // shown_ is checked because the bar may have been shown again before the slide out ended, and
  // then it must stay visible.
  if (!bar->shown_ && !gtk_revealer_get_child_revealed(GTK_REVEALER(bar->revealer_))) {
    gtk_widget_hide(bar->revealer_);
  }
}

GtkWidget* NavigationBarGtk::Control(NavControl control) const {
  switch (control) {
    case NavControl::kBack:
      return buttons_[0];
    case NavControl::kForward:
      return buttons_[1];
    case NavControl::kReload:
      return buttons_[2];
    case NavControl::kStop:
      return buttons_[3];
    case NavControl::kUrl:
      return url_;
  }
  // Reached only for a value outside the enum, which then falls back to the URL entry.
  return url_;
}

void NavigationBarGtk::SetEnabled(NavControl control, bool enabled) {
  gtk_widget_set_sensitive(Control(control), enabled);
}

bool NavigationBarGtk::IsEnabled(NavControl control) const {
  return gtk_widget_get_sensitive(Control(control));
}

void NavigationBarGtk::SetUrlText(const std::string& text) {
  gtk_entry_set_text(GTK_ENTRY(url_), text.c_str());
}

std::string NavigationBarGtk::UrlText() const {
  const char* text = gtk_entry_get_text(GTK_ENTRY(url_));
  // Passing NULL into std::string is undefined, so a missing text becomes "".
  return text ? text : "";
}

void NavigationBarGtk::Focus(NavControl control) { gtk_widget_grab_focus(Control(control)); }

void NavigationBarGtk::OnClicked(GtkButton* button, gpointer self) {
  auto* bar = static_cast<NavigationBarGtk*>(self);
  int tag = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kControlKey));
  if (bar->delegate_ && tag > 0) bar->delegate_->OnNavButton(static_cast<NavControl>(tag - 1));
}

void NavigationBarGtk::OnActivate(GtkEntry* entry, gpointer self) {
  auto* bar = static_cast<NavigationBarGtk*>(self);
  if (bar->delegate_) bar->delegate_->OnUrlEntered(bar->UrlText());
}

}  // namespace nimbral
