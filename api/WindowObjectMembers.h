#pragma once

namespace nimbral {

namespace window_members {

// Indexes of the window object's method table (sorted by name).
enum WindowMember {
  kAutoSnapToEdgeThreshold,
  kBringToForeground,
  kCenter,
  kCloak,
  kClose,
  kCreateMenu,
  kDeminiaturize,
  kDisplay,
  kFitToScreen,
  kHeight,
  kIsActive,
  kIsEnabled,
  kIsMiniaturized,
  kIsOwned,
  kIsRectVisibleToUser,
  kIsVisible,
  kIsZoomed,
  kMenu,
  kMiniaturize,
  kMoveTo,
  kName,
  kOnclose,
  kOncontextmenu,
  kOnmove,
  kResizeBy,
  kResizeTo,
  kSetExtraPixels,
  kSetMenuCallbacks,
  kSetMinContentSize,
  kSetStandardSize,
  kShowPopupMenu,
  kSignal,
  kSystemTray,
  kTitle,
  kWidth,
  kX,
  kY,
  kZoom,
  kWindowMemberCount
};

}  // namespace window_members
}  // namespace nimbral
