#include "platform/gtk/NotificationIcon_gtk.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <string>

#include "core/NimbralSwitches.h"

namespace nimbral {
namespace {

using Done = std::function<void(GVariant*)>;

struct IconJob {
  Done done;
  GCancellable* cancellable;
};

// Bytes handed to the image loader at a time: the header (and with it the
// size) comes in the first one, so a refused image is hardly decoded.
constexpr gsize kLoaderChunk = 16 * 1024;

// Refuses an image larger than kMaxIconPixels as soon as the loader knows
// its size: a size of 0 × 0 makes the loader stop before it allocates.
struct SizeCheck {
  bool too_large = false;
  int width = 0;
  int height = 0;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  check->width = width;
  check->height = height;
  if (width > 0 && height > 0 &&
      static_cast<gint64>(width) * static_cast<gint64>(height) <= kMaxIconPixels) {
    return;
  }
  check->too_large = true;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

// The decoded image (a new reference), or nullptr.
GdkPixbuf* LoadImage(GBytes* bytes, std::string* refusal) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  SizeCheck check;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(&OnSizePrepared), &check);
  gsize size = 0;
  const guchar* data = static_cast<const guchar*>(g_bytes_get_data(bytes, &size));
  bool loaded = true;
  for (gsize at = 0; at < size && loaded && !check.too_large; at += kLoaderChunk) {
    loaded = gdk_pixbuf_loader_write(loader, data + at, std::min(kLoaderChunk, size - at), nullptr);
  }
  loaded = gdk_pixbuf_loader_close(loader, nullptr) && loaded && !check.too_large;
  GdkPixbuf* image = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (image) g_object_ref(image);
  g_object_unref(loader);
  if (check.too_large) {
    *refusal = "the image is " + std::to_string(check.width) + " x " +
               std::to_string(check.height) + " pixels, more than " +
               std::to_string(kMaxIconPixels) + " in all";
  } else if (!image) {
    *refusal = "no image";
  }
  return image;
}

}  // namespace

GVariant* DecodeNotificationIcon(GBytes* bytes, std::string* refusal) {
  GdkPixbuf* image = LoadImage(bytes, refusal);
  if (!image) return nullptr;
  int width = gdk_pixbuf_get_width(image);
  int height = gdk_pixbuf_get_height(image);
  double scale = std::min(1.0, static_cast<double>(kMaxIconSide) / std::max(width, height));
  GdkPixbuf* scaled =
      gdk_pixbuf_scale_simple(image, std::max(1, static_cast<int>(width * scale)),
                              std::max(1, static_cast<int>(height * scale)), GDK_INTERP_BILINEAR);
  g_object_unref(image);
  if (!scaled) {
    *refusal = "cannot scale the image";
    return nullptr;
  }
  int rowstride = gdk_pixbuf_get_rowstride(scaled);
  int n_channels = gdk_pixbuf_get_n_channels(scaled);
  gsize length = gdk_pixbuf_get_byte_length(scaled);
  GVariant* pixels = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, gdk_pixbuf_read_pixels(scaled),
                                               length, sizeof(guchar));
  GVariant* image_data = g_variant_new(
      "(iiibii@ay)", gdk_pixbuf_get_width(scaled), gdk_pixbuf_get_height(scaled), rowstride,
      gdk_pixbuf_get_has_alpha(scaled), gdk_pixbuf_get_bits_per_sample(scaled), n_channels, pixels);
  g_object_unref(scaled);
  return g_variant_ref_sink(image_data);
}

namespace {

void DecodeInThread(GTask* task, gpointer source, gpointer bytes, GCancellable* cancellable) {
  std::string refusal;
  GVariant* image_data = DecodeNotificationIcon(static_cast<GBytes*>(bytes), &refusal);
  if (!image_data) {
    NIMBRAL_TRACE(kTraceToaster) << "DecodeNotificationIcon: no icon (" << refusal << ")";
  }
  g_task_return_pointer(task, image_data, image_data ? (GDestroyNotify)g_variant_unref : nullptr);
}

void OnDecoded(GObject* source, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<IconJob*>(data);
  GVariant* image_data = static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), nullptr));
  if (!g_cancellable_is_cancelled(job->cancellable)) {
    job->done(image_data);
  } else if (image_data) {
    g_variant_unref(image_data);
  }
  g_object_unref(job->cancellable);
  delete job;
}

void Decode(IconJob* job, GBytes* bytes) {
  if (!bytes || g_bytes_get_size(bytes) == 0) {
    if (bytes) g_bytes_unref(bytes);
    if (!g_cancellable_is_cancelled(job->cancellable)) job->done(nullptr);
    g_object_unref(job->cancellable);
    delete job;
    return;
  }
  GTask* task = g_task_new(nullptr, nullptr, &OnDecoded, job);
  g_task_set_task_data(task, bytes, (GDestroyNotify)g_bytes_unref);
  g_task_run_in_thread(task, &DecodeInThread);
  g_object_unref(task);
}

}  // namespace

void DecodeNotificationIcon(const std::string& bytes, GCancellable* cancellable, Done done) {
  auto* job = new IconJob{std::move(done), G_CANCELLABLE(g_object_ref(cancellable))};
  Decode(job, g_bytes_new(bytes.data(), bytes.size()));
}

}  // namespace nimbral
