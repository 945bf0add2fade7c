#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace nimbral {

// The largest icon a notification may bring; a larger one is dropped.
constexpr size_t kMaxNotificationIconBytes = 1 << 20;

// Loads a notification's icon as the page would: an http or https URL through
// the engine's network stack, with the cookies the pages' store holds for it;
// a data: URL from its own text. Anything else, a failed load, a status other
// than 2xx and more than `max_bytes` give no icon. `done` runs once, on the UI
// thread, with the encoded image or empty bytes.
void LoadNotificationIcon(const std::string& url, size_t max_bytes,
                          std::function<void(const std::string& bytes)> done);

// The bytes of a data: URL ("data:[type][;base64],payload"); false when
// `url` is not one, is malformed or holds more than `max_bytes`.
bool DecodeDataUrl(const std::string& url, size_t max_bytes, std::string* bytes);

}  // namespace nimbral
