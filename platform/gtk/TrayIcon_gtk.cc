#include "platform/gtk/TrayIcon_gtk.h"

#include <cairo.h>
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nimbral {
namespace {

const int kPixmapSizes[] = {16, 22, 24, 32, 48, 64};

GdkPixbuf* LoadIcon(const std::string& name, int size) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (!theme || name.empty()) return nullptr;
  return gtk_icon_theme_load_icon(theme, name.c_str(), size, GTK_ICON_LOOKUP_FORCE_SIZE, nullptr);
}

void RoundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// A red label with white text over the lower right part of the icon,
// about half the icon high, growing to the left for longer texts.
void DrawBadge(cairo_t* cr, int size, const std::string& badge) {
  double height = std::max(8.0, std::round(size * 0.55));
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, height * 0.8);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, badge.c_str(), &extents);
  double width = std::min<double>(size, std::max(height, extents.x_advance + height * 0.4));
  double x = size - width;
  double y = size - height;
  RoundedRectangle(cr, x, y, width, height, height / 2);
  cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, std::max(1.0, size / 32.0));
  cairo_stroke(cr);
  // Scaled down when the text is wider than the icon.
  double scale = std::min(1.0, (width - height * 0.3) / std::max(1.0, extents.x_advance));
  cairo_save(cr);
  cairo_translate(cr, x + width / 2, y + height / 2);
  cairo_scale(cr, scale, scale);
  cairo_move_to(cr, -(extents.x_bearing + extents.width / 2),
                -(extents.y_bearing + extents.height / 2));
  cairo_show_text(cr, badge.c_str());
  cairo_restore(cr);
}

}  // namespace

TrayIconPainter::TrayIconPainter(std::string icon_name, std::string fallback_icon_name)
    : icon_name_(std::move(icon_name)), fallback_icon_name_(std::move(fallback_icon_name)) {}

GdkPixbuf* TrayIconPainter::Paint(int size, const std::string& badge) const {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  GdkPixbuf* icon = LoadIcon(icon_name_, size);
  if (!icon) icon = LoadIcon(fallback_icon_name_, size);
  if (icon) {
    gdk_cairo_set_source_pixbuf(cr, icon, (size - gdk_pixbuf_get_width(icon)) / 2.0,
                                (size - gdk_pixbuf_get_height(icon)) / 2.0);
    cairo_paint(cr);
    g_object_unref(icon);
  } else {
    // No icon anywhere: a plain disc, so the item is never blank.
    cairo_arc(cr, size / 2.0, size / 2.0, size * 0.45, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.2, 0.45, 0.8);
    cairo_fill(cr);
  }
  if (!badge.empty()) DrawBadge(cr, size, badge);
  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

GVariant* TrayIconPainter::Pixmaps(const std::string& badge) const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (int size : kPixmapSizes) {
    GdkPixbuf* pixbuf = Paint(size, badge);
    int width = gdk_pixbuf_get_width(pixbuf);
    int height = gdk_pixbuf_get_height(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<guchar> argb(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const guchar* p = pixels + y * stride + x * channels;
        guchar* q = &argb[(static_cast<size_t>(y) * width + x) * 4];
        q[0] = alpha ? p[3] : 255;
        q[1] = p[0];
        q[2] = p[1];
        q[3] = p[2];
      }
    }
    GVariant* data =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), sizeof(guchar));
    g_variant_builder_add(&builder, "(ii@ay)", width, height, data);
    g_object_unref(pixbuf);
  }
  return g_variant_builder_end(&builder);
}

}  // namespace nimbral
