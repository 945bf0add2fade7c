#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <string>

namespace nimbral {

// Draws the tray icon: the application's icon from the icon theme (which
// knows the application folder's icons), with the unread badge, a small
// rounded label in the lower right corner, when `badge` is not empty.
class TrayIconPainter {
 public:
  TrayIconPainter(std::string icon_name, std::string fallback_icon_name);

  // A new square image of `size` pixels (never null).
  GdkPixbuf* Paint(int size, const std::string& badge) const;
  // The icon in the sizes tray hosts pick from, as the item's pixmap list
  // (a(iiay): width, height, ARGB32 in network byte order, not premultiplied).
  GVariant* Pixmaps(const std::string& badge) const;
  const std::string& icon_name() const { return icon_name_; }

 private:
  std::string icon_name_;
  std::string fallback_icon_name_;
};

}  // namespace nimbral
