#include "platform/gtk/MenuView_gtk.h"

#include <string>
#include <vector>

#include "core/MenuText.h"

namespace nimbral {
namespace {

const char kViewKey[] = "nimbral-menu-view";
const char kItemKey[] = "nimbral-menu-item";

// Function-key characters of key equivalents and the keys they stand for.
struct FunctionKey {
  char16_t character;
  guint keyval;
};
const FunctionKey kFunctionKeys[] = {
    {0xF700, GDK_KEY_Up},        {0xF701, GDK_KEY_Down},   {0xF702, GDK_KEY_Left},
    {0xF703, GDK_KEY_Right},     {0xF727, GDK_KEY_Insert}, {0xF728, GDK_KEY_Delete},
    {0xF729, GDK_KEY_Home},      {0xF72B, GDK_KEY_End},    {0xF72C, GDK_KEY_Page_Up},
    {0xF72D, GDK_KEY_Page_Down}, {0xF746, GDK_KEY_Help},
};
const char16_t kFirstFunctionKey = 0xF704;  // F1 .. F20 follow in order
const int kFunctionKeyCount = 20;

void DeleteItemRef(gpointer ref) { delete static_cast<std::shared_ptr<MenuItem>*>(ref); }

std::string LabelOf(const MenuItem& item) {
  if (!item.title().empty() || !item.submenu()) return item.title();
  return item.submenu()->title();
}

}  // namespace

guint MenuViewGtk::KeyvalOf(char16_t key) {
  if (key == 0) return 0;
  if (key >= kFirstFunctionKey && key < kFirstFunctionKey + kFunctionKeyCount) {
    return GDK_KEY_F1 + (key - kFirstFunctionKey);
  }
  for (const FunctionKey& entry : kFunctionKeys) {
    if (entry.character == key) return entry.keyval;
  }
  if (key == u'\r' || key == u'\n') return GDK_KEY_Return;
  if (key == 0x1B) return GDK_KEY_Escape;
  if (key == u'\t') return GDK_KEY_Tab;
  if (key == 0x08 || key == 0x7F) return GDK_KEY_BackSpace;
  return gdk_unicode_to_keyval(key);
}

GdkModifierType MenuViewGtk::ModifiersOf(uint32_t mask, char16_t key) {
  int modifiers = 0;
  if (mask & kMenuModifierCommand) modifiers |= GDK_CONTROL_MASK;
  if (mask & kMenuModifierShift) modifiers |= GDK_SHIFT_MASK;
  if (mask & kMenuModifierOption) modifiers |= GDK_MOD1_MASK;
  if (mask & kMenuModifierControl) modifiers |= GDK_SUPER_MASK;
  // An upper-case letter is typed with Shift.
  if (key < 0x80 && g_ascii_isupper(static_cast<gchar>(key))) modifiers |= GDK_SHIFT_MASK;
  return static_cast<GdkModifierType>(modifiers);
}

MenuViewGtk* MenuViewGtk::Attach(GtkMenuShell* shell, std::shared_ptr<Menu> menu,
                                 GtkAccelGroup* accel_group, Trailer trailer) {
  auto* view = new MenuViewGtk(shell, std::move(menu), accel_group, std::move(trailer));
  g_object_set_data_full(G_OBJECT(shell), kViewKey, view, &MenuViewGtk::Destroy);
  view->Redraw();
  return view;
}

MenuViewGtk* MenuViewGtk::FromShell(GtkMenuShell* shell) {
  return static_cast<MenuViewGtk*>(g_object_get_data(G_OBJECT(shell), kViewKey));
}

MenuViewGtk::MenuViewGtk(GtkMenuShell* shell, std::shared_ptr<Menu> menu,
                         GtkAccelGroup* accel_group, Trailer trailer)
    : shell_(shell),
      menu_(std::move(menu)),
      accel_group_(accel_group),
      trailer_(std::move(trailer)) {
  if (accel_group_) g_object_ref(accel_group_);
  menu_->AddObserver(this);
  if (GTK_IS_MENU(shell_)) g_signal_connect(shell_, "show", G_CALLBACK(&MenuViewGtk::OnShow), this);
}

MenuViewGtk::~MenuViewGtk() {
  menu_->RemoveObserver(this);
  if (idle_) g_source_remove(idle_);
  if (accel_group_) g_object_unref(accel_group_);
}

void MenuViewGtk::Destroy(gpointer self) { delete static_cast<MenuViewGtk*>(self); }

void MenuViewGtk::OnMenuChanged(Menu& menu) {
  changed_ = true;
  // Redrawn in an idle: a script that edits many items causes one redraw, and
  // no widget is replaced while one of its own signals runs.
  if (!idle_) idle_ = g_idle_add(&MenuViewGtk::OnIdle, this);
}

gboolean MenuViewGtk::OnIdle(gpointer self) {
  auto* view = static_cast<MenuViewGtk*>(self);
  view->idle_ = 0;
  view->RedrawIfChanged();
  return G_SOURCE_REMOVE;
}

void MenuViewGtk::RedrawIfChanged() {
  if (changed_) Redraw();
}

void MenuViewGtk::OnShow(GtkWidget* menu, gpointer self) {
  auto* view = static_cast<MenuViewGtk*>(self);
  // The menu's delegate updates it before it is drawn.
  if (MenuDelegate* delegate = view->menu_->delegate()) delegate->MenuNeedsUpdate(*view->menu_);
  view->RedrawIfChanged();
}

void MenuViewGtk::OnActivate(GtkMenuItem* widget, gpointer data) {
  std::shared_ptr<MenuItem> item = *static_cast<std::shared_ptr<MenuItem>*>(data);
  if (GTK_IS_CHECK_MENU_ITEM(widget)) {
    // GTK toggled the mark; the model keeps the state, so the mark goes back
    // until the model says otherwise.
    g_signal_handlers_block_by_func(widget, reinterpret_cast<gpointer>(&MenuViewGtk::OnActivate),
                                    data);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item->checked());
    g_signal_handlers_unblock_by_func(widget, reinterpret_cast<gpointer>(&MenuViewGtk::OnActivate),
                                      data);
  }
  if (item->submenu()) return;  // opening a submenu is no command
  PerformMenuItemAction(*item);
}

void MenuViewGtk::Redraw() {
  changed_ = false;
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell_));
  for (GList* child = children; child; child = child->next) {
    gtk_widget_destroy(GTK_WIDGET(child->data));
  }
  g_list_free(children);
  // The top items of a menu bar open with Alt and a letter.
  std::vector<std::string> mnemonics;
  if (GTK_IS_MENU_BAR(shell_)) {
    std::vector<std::string> titles;
    for (const auto& item : menu_->items()) titles.push_back(LabelOf(*item));
    mnemonics = MnemonicLabels(titles);
  }
  // Built from the last item to the first, each put in front: a shell keeps
  // its children in a list, and appending walks the whole list every time.
  const auto& items = menu_->items();
  for (size_t i = items.size(); i-- > 0;) {
    GtkWidget* widget = CreateItem(items[i], i < mnemonics.size() ? mnemonics[i] : std::string());
    gtk_menu_shell_prepend(shell_, widget);
    gtk_widget_show(widget);
  }
  if (trailer_) trailer_(shell_);
}

GtkWidget* MenuViewGtk::CreateItem(const std::shared_ptr<MenuItem>& item,
                                   const std::string& mnemonic_label) {
  if (item->is_separator()) return gtk_separator_menu_item_new();
  std::string label = LabelOf(*item);
  GtkWidget* widget;
  if (!mnemonic_label.empty() && !item->checkable() && !item->radio()) {
    widget = gtk_menu_item_new_with_mnemonic(mnemonic_label.c_str());
  } else if (item->checkable() || item->radio()) {
    widget = gtk_check_menu_item_new_with_label(label.c_str());
    gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(widget), item->radio());
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item->checked());
  } else {
    widget = gtk_menu_item_new_with_label(label.c_str());
  }
  gtk_widget_set_sensitive(widget, item->enabled());
  auto* ref = new std::shared_ptr<MenuItem>(item);
  g_object_set_data_full(G_OBJECT(widget), kItemKey, ref, &DeleteItemRef);
  g_signal_connect(widget, "activate", G_CALLBACK(&MenuViewGtk::OnActivate), ref);

  guint keyval = KeyvalOf(item->key_equivalent());
  if (keyval && !item->submenu()) {
    GdkModifierType modifiers = ModifiersOf(item->modifier_mask(), item->key_equivalent());
    if (accel_group_) {
      gtk_widget_add_accelerator(widget, "activate", accel_group_, keyval, modifiers,
                                 GTK_ACCEL_VISIBLE);
    } else if (GTK_IS_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget)))) {
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(widget))), keyval,
                                modifiers);
    }
  }
  if (item->submenu()) {
    GtkWidget* submenu = gtk_menu_new();
    if (accel_group_) gtk_menu_set_accel_group(GTK_MENU(submenu), accel_group_);
    Attach(GTK_MENU_SHELL(submenu), item->submenu(), accel_group_);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
  }
  return widget;
}

}  // namespace nimbral
