#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace nimbral {

// The largest side of the icon sent.
constexpr int kMaxIconSide = 128;

// Turns an encoded image into the notification server's "image-data" hint
// value, scaled down to kMaxIconSide. Decoding runs on a worker thread; `done`
// runs on the calling (UI) thread with a new reference, or nullptr when the
// bytes hold no image. Not called once `cancellable` is cancelled.
void DecodeNotificationIcon(const std::string& bytes, GCancellable* cancellable,
                            std::function<void(GVariant* image_data)> done);

}  // namespace nimbral
