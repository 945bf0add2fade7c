#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace nimbral {

// The largest image decoded (pixels; the size is read from the image's header
// before any pixel is) and the largest side of the icon sent.
constexpr gint64 kMaxIconPixels = 4096 * 4096;
constexpr int kMaxIconSide = 128;

// Decodes an image and scales it down to kMaxIconSide as an "image-data"
// hint value (a new reference); nullptr when the bytes hold no image or one
// larger than kMaxIconPixels (`refusal` then says why). Any thread.
GVariant* DecodeNotificationIcon(GBytes* bytes, std::string* refusal);

// The same on a worker thread: `done` runs on the calling (UI) thread with a
// new reference, or nullptr when the bytes hold no usable image. Not called
// once `cancellable` is cancelled.
void DecodeNotificationIcon(const std::string& bytes, GCancellable* cancellable,
                            std::function<void(GVariant* image_data)> done);

}  // namespace nimbral
