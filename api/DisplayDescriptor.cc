/*
 * Builds the read-only script object that describes one screen: its id, whether it is the main
 * screen, and its size and position as integers truncated toward zero. The x value comes from the
 * screen's own frame, but y comes from WebTopOfScreen over the whole list.
 */
#include "api/DisplayDescriptor.h"

#include <cmath>

#include "api/BridgeUtil.h"

namespace nimbral {

CefRefPtr<CefV8Value> CreateDisplayDescriptor(const std::vector<Screen>& screens,
                                              const Screen& screen) {
  // A screen counts as main only when both its id and its frame match the list's first entry, so
  // an empty list makes no screen main.
  const bool is_main =
      !screens.empty() && screens.front().id == screen.id && screens.front().frame == screen.frame;
  CefRefPtr<CefV8Value> descriptor = CefV8Value::CreateObject(nullptr);
  auto add = [&descriptor](const char* key, CefRefPtr<CefV8Value> value) {
    descriptor->SetValue(MakeString(key), value, V8_PROPERTY_ATTRIBUTE_READONLY);
  };
  // Truncation goes toward zero: 1439.7 becomes 1439 and -0.5 becomes 0.
  auto truncated = [](double value) { return static_cast<int32_t>(std::trunc(value)); };
  add("id", CefV8Value::CreateInt(screen.id));
  add("isMain", CefV8Value::CreateBool(is_main));
  add("width", CefV8Value::CreateInt(truncated(screen.frame.width)));
  add("height", CefV8Value::CreateInt(truncated(screen.frame.height)));
  add("x", CefV8Value::CreateInt(truncated(screen.frame.x)));
  add("y", CefV8Value::CreateInt(truncated(WebTopOfScreen(screens, screen))));
  return descriptor;
}

}  // namespace nimbral
