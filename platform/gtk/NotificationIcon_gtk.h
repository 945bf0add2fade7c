#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace nimbral {

// Largest icon download accepted, and the largest side of the icon sent.
constexpr gsize kMaxIconBytes = 1 << 20;
constexpr int kMaxIconSide = 128;

// Fetches an http, https or data URL and turns the image it gives into the
// notification server's "image-data" hint value, scaled down to kMaxIconSide.
// The download is asynchronous and decoding runs on a worker thread; `done`
// runs on the calling (UI) thread with a new reference, or nullptr when the URL
// gives no image. Not called once `cancellable` is cancelled.
void FetchNotificationIcon(const std::string& url, GCancellable* cancellable,
                           std::function<void(GVariant* image_data)> done);

}  // namespace nimbral
