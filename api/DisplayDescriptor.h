#pragma once

#include <vector>

#include "bridge/host/CefV8.h"
#include "platform/Screens.h"

namespace nimbral {

// A display descriptor: a plain object {id, isMain, width, height, x, y}, all
// read-only, x and y the screen's top-left corner in web coordinates (origin
// at the top-left corner of the primary screen, y downwards). `screens` is the
// whole list (its first entry is the main screen).
CefRefPtr<CefV8Value> CreateDisplayDescriptor(const std::vector<Screen>& screens,
                                              const Screen& screen);

}  // namespace nimbral
