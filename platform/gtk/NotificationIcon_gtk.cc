#include "platform/gtk/NotificationIcon_gtk.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libsoup/soup.h>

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

SoupSession* IconSession() {
  static SoupSession* session = [] {
    SoupSession* created = soup_session_new();
    soup_session_set_timeout(created, 10);
    return created;
  }();
  return session;
}

// Bytes handed to the image loader at a time: the header (and with it the
// size) comes in the first one, so a refused image is hardly decoded.
constexpr gsize kLoaderChunk = 16 * 1024;
constexpr gsize kReadBlock = 64 * 1024;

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
    NIMBRAL_TRACE(kTraceToaster) << "FetchNotificationIcon: no icon (" << refusal << ")";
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
  if (!bytes || g_bytes_get_size(bytes) == 0 || g_bytes_get_size(bytes) > kMaxIconBytes) {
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

// One download: the answer is read a block at a time and given up as soon
// as it is larger than kMaxIconBytes.
struct Download {
  IconJob* job;
  SoupMessage* message;
  GInputStream* stream = nullptr;
  GByteArray* body = g_byte_array_new();

  ~Download() {
    if (stream) g_object_unref(stream);
    g_object_unref(message);
    if (body) g_byte_array_unref(body);
  }
};

void EndDownload(Download* download, const char* failure) {
  GBytes* bytes = nullptr;
  if (failure) {
    NIMBRAL_TRACE(kTraceToaster) << "FetchNotificationIcon: no icon (" << failure << ")";
  } else {
    bytes = g_byte_array_free_to_bytes(download->body);
    download->body = nullptr;
  }
  IconJob* job = download->job;
  delete download;
  Decode(job, bytes);
}

void OnBlockRead(GObject* source, GAsyncResult* result, gpointer data) {
  auto* download = static_cast<Download*>(data);
  GError* error = nullptr;
  GBytes* block = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!block) {
    std::string why = error->message;
    g_error_free(error);
    return EndDownload(download, why.c_str());
  }
  gsize size = 0;
  const guint8* data_bytes = static_cast<const guint8*>(g_bytes_get_data(block, &size));
  if (size == 0) {
    g_bytes_unref(block);
    return EndDownload(download, nullptr);
  }
  if (download->body->len + size > kMaxIconBytes) {
    g_bytes_unref(block);
    return EndDownload(download, "the answer is larger than the icon limit");
  }
  g_byte_array_append(download->body, data_bytes, static_cast<guint>(size));
  g_bytes_unref(block);
  g_input_stream_read_bytes_async(download->stream, kReadBlock, G_PRIORITY_DEFAULT,
                                  download->job->cancellable, &OnBlockRead, download);
}

void OnAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* download = static_cast<Download*>(data);
  GError* error = nullptr;
  download->stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (!download->stream) {
    std::string why = error->message;
    g_error_free(error);
    return EndDownload(download, why.c_str());
  }
  if (!SOUP_STATUS_IS_SUCCESSFUL(soup_message_get_status(download->message))) {
    return EndDownload(download, "bad status");
  }
  goffset length =
      soup_message_headers_get_content_length(soup_message_get_response_headers(download->message));
  if (length > 0 && static_cast<guint64>(length) > kMaxIconBytes) {
    return EndDownload(download, "the answer is larger than the icon limit");
  }
  g_input_stream_read_bytes_async(download->stream, kReadBlock, G_PRIORITY_DEFAULT,
                                  download->job->cancellable, &OnBlockRead, download);
}

}  // namespace

void FetchNotificationIcon(const std::string& url, GCancellable* cancellable, Done done) {
  auto* job = new IconJob{std::move(done), G_CANCELLABLE(g_object_ref(cancellable))};
  if (g_str_has_prefix(url.c_str(), "data:")) {
    return Decode(job, soup_uri_decode_data_uri(url.c_str(), nullptr));
  }
  bool web = g_str_has_prefix(url.c_str(), "http://") || g_str_has_prefix(url.c_str(), "https://");
  SoupMessage* message = web ? soup_message_new("GET", url.c_str()) : nullptr;
  if (!message) return Decode(job, nullptr);
  soup_session_send_async(IconSession(), message, G_PRIORITY_DEFAULT, cancellable, &OnAnswered,
                          new Download{job, message});
}

}  // namespace nimbral
