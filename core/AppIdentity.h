#pragma once

namespace nimbral {

// The program's name on the session bus: one running instance per session.
inline constexpr char kApplicationId[] = "org.nimbral.Nimbral";
// The desktop entry that launches the program and handles its URL scheme.
inline constexpr char kDesktopEntryId[] = "org.nimbral.Nimbral.desktop";
// The program's own URL scheme, without the colon.
inline constexpr char kUrlScheme[] = "ulo";

}  // namespace nimbral
