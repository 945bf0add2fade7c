#include "platform/gtk/NotificationIcon_gtk.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace nimbral {
namespace {

using Done = std::function<void(GVariant*)>;

struct IconJob {
  Done done;
  GCancellable* cancellable;
};

// Decodes and scales the image; nullptr when the bytes hold none.
GVariant* ImageDataFromBytes(GBytes* bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gsize size = 0;
  const guchar* data = static_cast<const guchar*>(g_bytes_get_data(bytes, &size));
  bool loaded = gdk_pixbuf_loader_write(loader, data, size, nullptr);
  loaded = gdk_pixbuf_loader_close(loader, nullptr) && loaded;
  GdkPixbuf* image = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!image) {
    g_object_unref(loader);
    return nullptr;
  }
  int width = gdk_pixbuf_get_width(image);
  int height = gdk_pixbuf_get_height(image);
  double scale = std::min(1.0, static_cast<double>(kMaxIconSide) / std::max(width, height));
  GdkPixbuf* scaled =
      gdk_pixbuf_scale_simple(image, std::max(1, static_cast<int>(width * scale)),
                              std::max(1, static_cast<int>(height * scale)), GDK_INTERP_BILINEAR);
  g_object_unref(loader);
  if (!scaled) return nullptr;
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

void DecodeInThread(GTask* task, gpointer source, gpointer bytes, GCancellable* cancellable) {
  GVariant* image_data = ImageDataFromBytes(static_cast<GBytes*>(bytes));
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
